// The setup window's procedure: class "MyWindowClass", its controls and the OK and Cancel
// actions.
#pragma once

#include <windows.h>

// Handles WM_CREATE (start-up move, proposed folder, controls), WM_COMMAND (check boxes, scope
// radio buttons, OK starts the install, Cancel asks first), the install worker's messages,
// WM_CLOSE and WM_DESTROY, returning 0 for each; everything else goes to DefWindowProcW. Every
// way out posts WM_QUIT with 0. While the install runs, the window answers WM_QUERYENDSESSION
// with FALSE, and WM_ENDSESSION for a session that ends returns only once the run has ended.
//
// OK runs the install on a worker thread. Until its result has been shown, every input control
// is disabled, WM_COMMAND and the close box do nothing, and the window keeps handling messages
// (it repaints, moves and answers) while the bar follows the run.
LRESULT CALLBACK SetupWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
