/*
 * Turns the key a registration was found under into a scope, asking IsRegisteredForCurrentUser
 * only when that key is not HKEY_CURRENT_USER.
 */
#include "app/ExistingInstall.h"

#include <windows.h>

#include "registry/EarlierRegistration.h"
#include "registry/FindExistingInstallDir.h"

bool FindExistingInstallFolder(WideText* folder, bool* perUser) {
  HKEY foundUnder = nullptr;
  if (!FindExistingInstallDir(folder, &foundUnder)) return false;
  if (perUser != nullptr) {
    *perUser = foundUnder == HKEY_CURRENT_USER || IsRegisteredForCurrentUser();
  }
  return true;
}
