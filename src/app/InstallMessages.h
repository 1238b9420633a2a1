// The words for an install's result: the message box a failed run shows, and its text.
#pragma once

#include <windows.h>

#include "common/WideText.h"
#include "install/InstallRun.h"

// A message box's content.
struct SetupMessage {
  WideText text;
  const wchar_t* caption = nullptr;
  UINT style = MB_OK;
};

// The box that tells the user why the run for `targetFolder` failed. False for a success,
// which has no box of its own here (the window says so itself).
bool ComposeFailureMessage(const InstallResult& result, const wchar_t* targetFolder,
                           SetupMessage* message);

// Shows the failure box of a failed run, owned by `owner` (null in unattended mode). Nothing
// for a success.
void ShowFailureMessage(HWND owner, const InstallResult& result, const wchar_t* targetFolder);
