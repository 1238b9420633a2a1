/*
 * Defines the process-wide install scope and progress bar handle, with starting values.
 */
#include "install/InstallState.h"

int g_perUser = 1;
HWND g_progressBar = nullptr;
