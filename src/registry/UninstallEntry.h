// The Add/Remove Programs entry of the installed browser.
#pragma once

#include <windows.h>

// Writes SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Quorvella under `root`.
void WriteUninstallEntry(HKEY root, const wchar_t* targetFolder);
