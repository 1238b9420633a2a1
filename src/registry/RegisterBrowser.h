// Registers the installed browser with Windows: ProgID, StartMenuInternet client with its
// Capabilities and InstallInfo, the Uninstall entry and the RegisteredApplications value.
#pragma once

#include <windows.h>

#include "common/WriteFailures.h"
#include "registry/RegistryRoots.h"

// Writes the ProgID under HKEY_CLASSES_ROOT and again, with the client key and the Uninstall
// entry, under `roots.registrationRoot`; the RegisteredApplications value goes under
// `roots.scopeRoot`, and only when that key already exists. Undoes nothing.
//
// Stops when the client key cannot be created, and for all users also when the ProgID key
// under HKEY_CLASSES_ROOT cannot be. For the current user that key is written where it can be
// and its failures are not reported: the ProgID under the registration root stands for it.
//
// Reports to `failures` (may be null), as it happens, every key that could not be created or
// opened (once, for all its values) and every value that could not be written; a failed value
// does not stop the next. A missing RegisteredApplications key is no failure.
//
// `targetFolder` is used exactly as given; a text built from it that would not fit its buffer is
// left out, never stored cut, and reported. Existing keys are opened and their other values kept.
void RegisterBrowser(const wchar_t* targetFolder, const RegistryRoots& roots,
                     WriteFailures* failures);
