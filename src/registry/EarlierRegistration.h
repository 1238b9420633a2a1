// What the registry says about an earlier install: the folder its Add/Remove Programs entry
// names, and whether its Default Programs value is the current user's. Reads only.
#pragma once

#include <windows.h>

#include "common/WideText.h"

// Appends to `location` the InstallLocation text of the Uninstall entry under `root` (at most
// MAX_PATH characters). False, `location` unchanged, when there is no such REG_SZ value.
bool ReadInstallLocation(HKEY root, WideText* location);

// True when HKEY_CURRENT_USER's RegisteredApplications holds the browser's value: before
// Windows 8 a current-user install registers under HKEY_LOCAL_MACHINE, but that value goes
// under HKEY_CURRENT_USER.
bool IsRegisteredForCurrentUser();
