// Every message box of the setup program goes through here, so that what is shown can be
// observed in one place.
#pragma once

#include <windows.h>

// Shows a message box as MessageBoxW does and returns the button pressed.
int ShowSetupMessage(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style);

// The function that shows the box; MessageBoxW unless a test in this process replaces it.
using MessageBoxFunction = int(WINAPI*)(HWND owner, const wchar_t* text, const wchar_t* caption,
                                        UINT style);
extern MessageBoxFunction g_showMessageBox;
