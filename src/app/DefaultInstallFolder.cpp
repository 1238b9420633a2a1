#include "app/DefaultInstallFolder.h"

#include <windows.h>
#include <shlobj.h>

#include "common/BoundedString.h"

bool BuildDefaultInstallFolder(wchar_t* buffer, size_t capacity) {
  if (capacity < MAX_PATH) return false;
  buffer[0] = L'\0';
  if (SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, buffer) != S_OK ||
      buffer[0] == L'\0' || !bounded::Append(buffer, capacity, L"\\Quorvella")) {
    buffer[0] = L'\0';
    return false;
  }
  return true;
}
