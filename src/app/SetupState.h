// Process-wide state of the setup front end.
#pragma once

#include <windows.h>

// Scope of the install: 1 = current user (initial value), 0 = all users. Written by the command
// line scan and the setup window's radio buttons; read when a run's request is built.
extern int g_perUser;

// The setup window's progress bar (range 0 to 100), or null in unattended mode.
extern HWND g_progressBar;
