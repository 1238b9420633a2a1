// Every message box of the setup program goes through here, so that what is shown can be
// observed in one place: each box's text also goes to the log, and where nobody could see a box
// none is shown.
#pragma once

#include <windows.h>

// Whether boxes are shown; true until set. Decided at start-up, before any box and before any
// other thread exists: false where nobody could see a box (a window station that is not
// interactive, session 0), and for an unattended run started with "--no_message_boxes".
void SetMessageBoxesShown(bool shown);

// Logs the box, then shows it as MessageBoxW does and returns the button pressed. While boxes
// are not shown, returns at once the answer that changes nothing: IDNO for a Yes/No question,
// IDCANCEL for a box with Cancel, IDOK for a box with OK alone.
int ShowSetupMessage(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style);

// The function that shows the box; MessageBoxW unless a test in this process replaces it.
using MessageBoxFunction = int(WINAPI*)(HWND owner, const wchar_t* text, const wchar_t* caption,
                                        UINT style);
extern MessageBoxFunction g_showMessageBox;
