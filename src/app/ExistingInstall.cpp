#include "app/ExistingInstall.h"

#include "common/Handles.h"
#include "registry/FindExistingInstallDir.h"

bool FindExistingInstallFolder(WideText* folder) {
  HeapBlock existing(FindExistingInstallDir());
  if (existing.Get() == nullptr) return false;
  // The lookup's text starts with the opening quote of the registered command.
  const wchar_t* command = static_cast<const wchar_t*>(existing.Get());
  folder->Append(command[0] == L'"' ? command + 1 : command);
  return !folder->Failed();
}
