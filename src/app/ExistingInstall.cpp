#include "app/ExistingInstall.h"

#include <windows.h>

#include "common/WindowsVersion.h"
#include "registry/EarlierRegistration.h"
#include "registry/FindExistingInstallDir.h"
#include "registry/RegistryRoots.h"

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
    // Only where a current-user install registers under HKEY_LOCAL_MACHINE too (before
    // Windows 8) does the current user's RegisteredApplications value tell it from an install
    // for all users. Elsewhere that value is one an earlier install for the user left behind.
    bool userRegistersUnderMachine =
        ComputeRegistryRoots(true, ReportedWindowsVersion().build).registrationRoot ==
        HKEY_LOCAL_MACHINE;
    *perUser = foundUnder == HKEY_CURRENT_USER ||
               (userRegistersUnderMachine && IsRegisteredForCurrentUser());
  }
  return true;
}
