// The setup window's procedure: class "MyWindowClass", its controls and the OK and Cancel
// actions.
#pragma once

#include <windows.h>

// Handles WM_CREATE (start-up move, proposed folder, controls), WM_COMMAND (check boxes, scope
// radio buttons, OK runs the install, Cancel asks first) and WM_DESTROY, returning 0 for each;
// everything else goes to DefWindowProcW. Every way out posts WM_QUIT with 0.
LRESULT CALLBACK SetupWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
