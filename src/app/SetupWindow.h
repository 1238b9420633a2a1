// The setup window's procedure: class "MyWindowClass", its controls and the OK and Cancel
// actions.
#pragma once

#include <windows.h>

// Handles WM_CREATE (start-up move, proposed folder, controls), WM_COMMAND (check boxes, scope
// radio buttons, OK starts the install, Cancel asks first), the install worker's messages,
// WM_ACTIVATE (the focus), WM_CLOSE and WM_DESTROY, returning 0 for each; everything else goes to DefWindowProcW. Every
// way out posts WM_QUIT with 0. While the install runs, the window answers WM_QUERYENDSESSION
// with FALSE, and WM_ENDSESSION for a session that ends returns only once the run has ended.
//
// The keyboard works the window as it works a dialog: the focus starts in the folder box, Tab
// and Shift+Tab move through the controls, the arrow keys choose the scope, Space acts as a
// click, Enter presses OK (or Cancel when it has the focus), Esc acts as Cancel (the keys are
// IsSetupWindowMessage's). WM_ACTIVATE gives the focus back to the control that had it.
//
// OK runs the install on a worker thread. Until its result has been shown, every input control
// is disabled, WM_COMMAND and the close box do nothing, and the window keeps handling messages
// (it repaints, moves and answers) while the bar follows the run.
LRESULT CALLBACK SetupWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// For the message loop, before a message is translated and dispatched: handles the keys of the
// window or its controls that move the focus or press a button (Tab, Shift+Tab, Enter, Esc, the
// arrow keys on the scope buttons) and returns true; false for every other message, which the
// loop translates and dispatches. During a run it handles no key.
bool IsSetupWindowMessage(HWND window, MSG* message);
