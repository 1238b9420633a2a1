// The install found through its registration: its folder and its scope.
#pragma once

#include "common/WideText.h"

// True and the folder of the install that the registered open command starts (the current user's
// registration first); without such a command, the folder the Add/Remove Programs entry names (the
// current user's first), as a run ended during its registration leaves it. False when neither is
// registered. `perUser`, when given, tells the scope it was installed for: a registration under
// HKEY_CURRENT_USER is the current user's; one under HKEY_LOCAL_MACHINE is all users', since a
// current-user install registers there only on systems before Windows 8, and there only when its
// RegisteredApplications value is the current user's.
bool FindExistingInstallFolder(WideText* folder, bool* perUser = nullptr);
