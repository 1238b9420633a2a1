/*
 * Defines the shared globals as constant data, needing no start-up code.
 */
#include "app/SetupState.h"

int g_perUser = 1;
HWND g_progressBar = nullptr;
