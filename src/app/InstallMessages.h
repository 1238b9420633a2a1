// The words for an install's result: the message box a failed run shows, and its text.
#pragma once

#include <windows.h>

#include "install/InstallResult.h"

// Shows the box of a run that did not succeed whole, owned by `owner` (null in unattended
// mode): why it failed, or, for a run that installed but could not write everything, what is
// missing. Nothing for a success.
void ShowFailureMessage(HWND owner, const InstallResult& result, const wchar_t* targetFolder);
