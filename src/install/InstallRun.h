// One complete install: clear the target folder, copy the payload, register, font, shortcuts.
#pragma once

#include <windows.h>

// Runs the install synchronously. `owner` owns every message box of the run (null in unattended
// mode); `targetFolder` is borrowed and used exactly as given. Each flag means yes when nonzero.
// Returns 1 when the payload was installed, 0 when the run was refused or failed; a failed run
// has shown its message box and set the progress bar to 0.
int RunInstall(HWND owner, const wchar_t* targetFolder, int installEmojiFont, int createShortcuts,
               int noRegistryWrites, int stillwrenMode, int classicTheme);

// The registry roots of a run, from g_perUser and the Windows build number.
struct RegistryRoots {
  HKEY scopeRoot;         // RegisteredApplications value
  HKEY registrationRoot;  // registration keys outside HKEY_CLASSES_ROOT, Uninstall entry
};
RegistryRoots ComputeRegistryRoots(int perUser, DWORD buildNumber);
