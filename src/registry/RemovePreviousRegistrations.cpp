#include "registry/RemovePreviousRegistrations.h"

#include <windows.h>

#include "common/WideText.h"
#include "registry/BrowserClients.h"
#include "registry/RegistryLayout.h"

namespace {

using namespace layout;

// Deletes prefix + clientName + "\" + each key of `subkeys` in order (the layout lists each key
// before its parent), then prefix + clientName itself. Returns the result of that last deletion.
template <size_t N>
LONG DeleteKeyTree(HKEY root, const wchar_t* prefix, const wchar_t* clientName,
                   const wchar_t* const (&subkeys)[N]) {
  WideText key(prefix);
  key.Append(clientName);
  if (key.Failed()) return ERROR_OUTOFMEMORY;
  for (const wchar_t* subkey : subkeys) {
    WideText path;
    path.Append(key);
    path.Append(L"\\");
    path.Append(subkey);
    if (!path.Failed()) RegDeleteKeyW(root, path.Get());
  }
  return RegDeleteKeyW(root, key.Get());
}

// One root's removal pass: the root, and whether HKEY_CLASSES_ROOT loses the class keys too.
struct RemovalPass {
  HKEY root;
  bool alsoClassesRoot;
};

ClientWalk RemoveClient(HKEY, const wchar_t* clientName, void* context) {
  const RemovalPass& pass = *static_cast<const RemovalPass*>(context);
  // Under the root of the pass: the client key, then the class key named after the client.
  bool clientKeyDeleted =
      DeleteKeyTree(pass.root, kClientKeyPrefix, clientName, kClientSubkeys) == ERROR_SUCCESS;
  DeleteKeyTree(pass.root, kClassesPrefix, clientName, kClassSubkeys);
  if (pass.alsoClassesRoot) DeleteKeyTree(HKEY_CLASSES_ROOT, L"", clientName, kClassSubkeys);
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
  if (currentUserOpened || localMachineOpened) {
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kUninstallKeyPath);
  }
}
