#include "registry/RegistryRoots.h"

namespace {

// First build of Windows 8; older systems register the browser under HKEY_LOCAL_MACHINE.
constexpr DWORD kFirstPerUserRegistrationBuild = 9200;

}  // namespace

RegistryRoots ComputeRegistryRoots(bool perUser, DWORD buildNumber) {
  RegistryRoots roots;
  roots.scopeRoot = perUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  roots.registrationRoot =
      buildNumber < kFirstPerUserRegistrationBuild ? HKEY_LOCAL_MACHINE : roots.scopeRoot;
  roots.perUser = perUser;
  return roots;
}
