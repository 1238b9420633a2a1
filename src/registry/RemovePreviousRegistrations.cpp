#include "registry/RemovePreviousRegistrations.h"

#include <windows.h>

#include <iterator>

#include "common/Handles.h"
#include "common/WideText.h"
#include "registry/ClientNameMatch.h"
#include "registry/RegistryLayout.h"

namespace {

using namespace layout;

// Client names of up to 99 characters fit; a longer one ends the pass.
constexpr DWORD kNameCapacity = 100;

// One key to delete for a matching client name n: prefix + n, then "\" + subkey when given.
struct DeletionRow {
  const wchar_t* prefix;
  const wchar_t* subkey;
};

// RegDeleteKeyW removes only keys without subkeys, so each list runs from the deepest key up.
// Under the root of the pass: the client key's layout, then the class key named after the
// client.
const DeletionRow kRootDeletions[] = {
    {kClientKeyPrefix, kFileAssociationsKey},
    {kClientKeyPrefix, kStartMenuKey},
    {kClientKeyPrefix, kUrlAssociationsKey},
    {kClientKeyPrefix, kCapabilitiesKey},
    {kClientKeyPrefix, kDefaultIconKey},
    {kClientKeyPrefix, kInstallInfoKey},
    {kClientKeyPrefix, kOpenCommandKey},
    {kClientKeyPrefix, kShellOpenKey},
    {kClientKeyPrefix, kShellKey},
    {kClientKeyPrefix, nullptr},
    {kClassesPrefix, kDefaultIconKey},
    {kClassesPrefix, kOpenCommandKey},
    {kClassesPrefix, kShellOpenKey},
    {kClassesPrefix, kShellKey},
    {kClassesPrefix, nullptr},
};
// The row that deletes the client key itself.
constexpr size_t kClientKeyRow = 9;

// For client names found under HKEY_LOCAL_MACHINE only: the class key under HKEY_CLASSES_ROOT.
const DeletionRow kClassesRootDeletions[] = {
    {L"", kDefaultIconKey}, {L"", kOpenCommandKey}, {L"", kShellOpenKey},
    {L"", kShellKey},       {L"", nullptr},
};

LONG DeleteRow(HKEY root, const DeletionRow& row, const wchar_t* clientName) {
  WideText path(row.prefix);
  path.Append(clientName);
  if (row.subkey != nullptr) {
    path.Append(L"\\");
    path.Append(row.subkey);
  }
  if (path.Failed()) return ERROR_OUTOFMEMORY;
  return RegDeleteKeyW(root, path.Get());
}

// Deletes the keys of every matching client listed by `startMenu`, which is root's
// StartMenuInternet key opened for enumeration.
void RemovalPass(HKEY startMenu, HKEY root, bool alsoClassesRoot) {
  wchar_t clientName[kNameCapacity];
  DWORD index = 0;
  for (;;) {
    DWORD size = kNameCapacity;
    if (RegEnumKeyExW(startMenu, index, clientName, &size, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      return;
    }
    if (!IsBrowserClientName(clientName)) {
      ++index;
      continue;
    }
    bool clientKeyDeleted = false;
    for (size_t row = 0; row < std::size(kRootDeletions); ++row) {
      LONG result = DeleteRow(root, kRootDeletions[row], clientName);
      if (row == kClientKeyRow) clientKeyDeleted = result == ERROR_SUCCESS;
    }
    if (alsoClassesRoot) {
      for (const DeletionRow& row : kClassesRootDeletions) {
        DeleteRow(HKEY_CLASSES_ROOT, row, clientName);
      }
    }
    // A deleted client key's place in the list is taken by the next one. One that survived (it
    // holds a key of its own, or may not be deleted) is still here: step over it, so the pass
    // visits every subkey once and ends.
    if (!clientKeyDeleted) ++index;
  }
}

bool OpenStartMenuInternet(HKEY root, RegKey& key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, kStartMenuInternetPath, 0, KEY_READ, &opened) != ERROR_SUCCESS) {
    return false;
  }
  key.Reset(opened);
  return true;
}

}  // namespace

void RemovePreviousRegistrations() {
  RegKey currentUser;
  RegKey localMachine;
  bool currentUserOpened = OpenStartMenuInternet(HKEY_CURRENT_USER, currentUser);
  bool localMachineOpened = OpenStartMenuInternet(HKEY_LOCAL_MACHINE, localMachine);
  if (!currentUserOpened && !localMachineOpened) return;

  if (currentUserOpened) RemovalPass(currentUser.Get(), HKEY_CURRENT_USER, false);
  if (localMachineOpened) RemovalPass(localMachine.Get(), HKEY_LOCAL_MACHINE, true);
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kUninstallKeyPath);
  currentUser.Close();
  localMachine.Close();
}
