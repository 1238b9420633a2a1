// Whether this run may write what an install for all users writes, checked before anything
// changes, so that a run without those rights can be refused instead of half done.
#pragma once

#include <windows.h>

#include "install/InstallRun.h"
#include "install/checks/ResolvedFolder.h"

// The outcome of the check: the first place the install could not write, or none.
struct AllUsersRights {
  DWORD error = ERROR_SUCCESS;  // ERROR_SUCCESS: every place may be written
  // The place refused, as a user or an administrator finds it: a registry key by its root's
  // full name and its path, a folder by its full path, or a folder whose path cannot be looked
  // up by its description. Cut to fit, always terminated; empty when every place may be written.
  wchar_t place[MAX_PATH] = {};

  bool Allowed() const { return error == ERROR_SUCCESS; }
};

// For a request for all users, checks that this process may write each place the install will
// write, in this order, and stops at the first it may not:
//   - the folder that holds the install folder `target`, as the run resolved it (the deepest
//     of the folders above it that exists), where the install makes its work folders and
//     renames the install folder;
//   - unless registry writes are off: the keys under HKEY_LOCAL_MACHINE the registration creates
//     or writes into (the ProgID under Software\Classes, which is where Windows keeps the one
//     under HKEY_CLASSES_ROOT, the client key and its subkeys, the Uninstall entry) and the
//     RegisteredApplications key when it exists;
//   - with the emoji font: the Fonts key when it exists (the font step writes it whether
//     registry writes are on or off), then the Fonts folder;
//   - with shortcuts: the all-users desktop and Programs folders.
// Each place is opened with the access its write needs (registry/KeyWriteAccess.h; a folder
// with FILE_ADD_FILE), which is exact, also for rights given to a group. A place that cannot be
// checked so (a folder that is missing or cannot be looked up, an open failing for another
// reason than access denied) is decided by the token: an administrator with full rights may
// write it (a member of Administrators, elevated where Windows knows elevation); anyone else is
// refused with ERROR_ACCESS_DENIED.
// Nothing is created or changed. A request for the current user is not checked: allowed.
AllUsersRights CheckAllUsersRights(const InstallRequest& request, const ResolvedFolder& target);
