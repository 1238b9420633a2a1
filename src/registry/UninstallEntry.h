// The Add/Remove Programs entry of the installed browser.
#pragma once

#include <windows.h>

// Creates or opens SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Quorvella under `root`
// and writes its eight values over any earlier ones; other values of the key stay. Best effort:
// reports nothing. A path value that would not fit MAX_PATH characters is left out, not cut.
void WriteUninstallEntry(HKEY root, const wchar_t* targetFolder);
