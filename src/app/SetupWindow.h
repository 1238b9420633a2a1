// The setup window: class "MyWindowClass", its controls and the OK and Cancel actions.
#pragma once

#include <windows.h>

LRESULT CALLBACK SetupWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
