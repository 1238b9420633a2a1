#include "registry/RemovePreviousRegistrations.h"

#include <windows.h>

#include <iterator>

#include "common/WideText.h"
#include "registry/BrowserClients.h"
#include "registry/RegistryLayout.h"

namespace {

using namespace layout;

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

// One root's removal pass: the root, and whether HKEY_CLASSES_ROOT loses the class keys too.
struct RemovalPass {
  HKEY root;
  bool alsoClassesRoot;
};

ClientWalk RemoveClient(HKEY, const wchar_t* clientName, void* context) {
  const RemovalPass& pass = *static_cast<const RemovalPass*>(context);
  bool clientKeyDeleted = false;
  for (size_t row = 0; row < std::size(kRootDeletions); ++row) {
    LONG result = DeleteRow(pass.root, kRootDeletions[row], clientName);
    if (row == kClientKeyRow) clientKeyDeleted = result == ERROR_SUCCESS;
  }
  if (pass.alsoClassesRoot) {
    for (const DeletionRow& row : kClassesRootDeletions) {
      DeleteRow(HKEY_CLASSES_ROOT, row, clientName);
    }
  }
  // A client key that survived (it holds a key of its own, or may not be deleted) is still in
  // the list: the walk steps over it, so that it visits every subkey once and ends.
  return clientKeyDeleted ? ClientWalk::kRemoved : ClientWalk::kNext;
}

}  // namespace

void RemovePreviousRegistrations() {
  RemovalPass currentUser = {HKEY_CURRENT_USER, false};
  RemovalPass localMachine = {HKEY_LOCAL_MACHINE, true};
  bool currentUserOpened = ForEachBrowserClient(HKEY_CURRENT_USER, RemoveClient, &currentUser);
  bool localMachineOpened = ForEachBrowserClient(HKEY_LOCAL_MACHINE, RemoveClient, &localMachine);
  if (currentUserOpened || localMachineOpened) RegDeleteKeyW(HKEY_LOCAL_MACHINE, kUninstallKeyPath);
}
