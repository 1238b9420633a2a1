// Process-wide state shared by the setup window and the install run.
#pragma once

#include <windows.h>

// Scope of the install: 1 = current user (initial value), 0 = all users. Written by the command
// line scan and the setup window's radio buttons; read by RunInstall at the start of every run
// and by the shortcut step.
extern int g_perUser;

// The setup window's progress bar (range 0 to 100), or null in unattended mode. RunInstall sends
// it PBM_SETPOS.
extern HWND g_progressBar;
