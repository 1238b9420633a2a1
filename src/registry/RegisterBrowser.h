// Registers the installed browser with Windows: ProgID, StartMenuInternet client with its
// Capabilities and InstallInfo, the Uninstall entry and the RegisteredApplications value.
#pragma once

#include <windows.h>

// Best effort; reports nothing and undoes nothing. The ProgID goes under HKEY_CLASSES_ROOT and
// again, with the client key and the Uninstall entry, under `registrationRoot`; the
// RegisteredApplications value goes under `scopeRoot`, and only when that key already exists.
// Stops when the ProgID key under HKEY_CLASSES_ROOT or the client key cannot be created.
// `targetFolder` is used exactly as given; a text built from it that would not fit its buffer is
// left out, never stored cut. Existing keys are opened and their other values kept.
void RegisterBrowser(const wchar_t* targetFolder, HKEY registrationRoot, HKEY scopeRoot);
