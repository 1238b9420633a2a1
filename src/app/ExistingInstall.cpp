#include "app/ExistingInstall.h"

#include <windows.h>

#include "common/Handles.h"
#include "registry/FindExistingInstallDir.h"
#include "registry/RegistryLayout.h"

namespace {

// Before Windows 8 a current-user install registers under HKEY_LOCAL_MACHINE too, but its
// RegisteredApplications value goes under HKEY_CURRENT_USER.
bool RegisteredForCurrentUser() {
  RegKey applications;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, layout::kRegisteredApplicationsPath, 0, KEY_QUERY_VALUE,
                    applications.Receive()) != ERROR_SUCCESS) {
    return false;
  }
  return RegQueryValueExW(applications.Get(), layout::kClientName, nullptr, nullptr, nullptr,
                          nullptr) == ERROR_SUCCESS;
}

}  // namespace

bool FindExistingInstallFolder(WideText* folder, bool* perUser) {
  HKEY foundUnder = nullptr;
  if (!FindExistingInstallDir(folder, &foundUnder)) return false;
  if (perUser != nullptr) {
    *perUser = foundUnder == HKEY_CURRENT_USER || RegisteredForCurrentUser();
  }
  return true;
}
