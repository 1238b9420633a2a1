// The two registry roots of an install, where the registration goes and where its scope's
// RegisteredApplications value goes, and the scope they were chosen for.
#pragma once

#include <windows.h>

struct RegistryRoots {
  HKEY scopeRoot;         // RegisteredApplications value
  HKEY registrationRoot;  // registration keys outside HKEY_CLASSES_ROOT, Uninstall entry
  bool perUser;           // installed for the current user; false: for all users
};

// The scope's root (HKEY_CURRENT_USER for the current user, else HKEY_LOCAL_MACHINE), and the
// registration root: HKEY_LOCAL_MACHINE before Windows 8 (build 9200), else the scope's root.
RegistryRoots ComputeRegistryRoots(bool perUser, DWORD buildNumber);
