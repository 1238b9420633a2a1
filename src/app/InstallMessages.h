// The words for an install's result: the message box a failed run shows, and its text.
#pragma once

#include <windows.h>

#include "install/InstallResult.h"

// Shows the failure box of a failed run, owned by `owner` (null in unattended mode). Nothing
// for a success.
void ShowFailureMessage(HWND owner, const InstallResult& result, const wchar_t* targetFolder);
