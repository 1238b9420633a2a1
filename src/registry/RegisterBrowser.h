// Registers the installed browser with Windows: ProgID, StartMenuInternet client with its
// Capabilities and InstallInfo, the Uninstall entry and the RegisteredApplications value.
#pragma once

#include <windows.h>

// Best effort; reports nothing. registrationRoot receives the ProgID copy, client key and
// Uninstall entry, scopeRoot the RegisteredApplications value.
void RegisterBrowser(const wchar_t* targetFolder, HKEY registrationRoot, HKEY scopeRoot);
