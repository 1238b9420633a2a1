#include "app/ExistingInstall.h"

#include <windows.h>

#include "registry/EarlierRegistration.h"
#include "registry/FindExistingInstallDir.h"

bool FindExistingInstallFolder(WideText* folder, bool* perUser) {
  HKEY foundUnder = nullptr;
  if (!FindExistingInstallDir(folder, &foundUnder)) {
    // A run ended while it registered the browser leaves the Add/Remove Programs entry without
    // the client key: the entry still names the install, which an upgrade must find.
    // The lookup leaves `folder` empty when it finds nothing.
    const HKEY roots[] = {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};
    for (HKEY root : roots) {
      if (ReadInstallLocation(root, folder) && folder->Length() > 0 && !folder->Failed()) {
        foundUnder = root;
        break;
      }
      folder->Truncate(0);
    }
    if (foundUnder == nullptr) return false;
  }
  if (perUser != nullptr) {
    *perUser = foundUnder == HKEY_CURRENT_USER || IsRegisteredForCurrentUser();
  }
  return true;
}
