// The exit codes an unattended run ends with, as a deployment script sees them: one constant per
// kind of ending, so the tests name the kind and this file alone holds the numbers. They are the
// documented exit codes, which deployment tools rely on: never renumbered.
#pragma once

#include <windows.h>

namespace testing_support {

constexpr DWORD kExitSucceeded = 1;
// The folder was refused: its text, its place, or what it holds.
constexpr DWORD kExitRefused = 5;
// A file of the earlier install is open or running.
constexpr DWORD kExitInUse = 3;
// The folder's drive has too little free space for the payload.
constexpr DWORD kExitNotEnoughSpace = 4;
// No payload folder with chrome.exe in the current directory.
constexpr DWORD kExitPayloadMissing = 6;
// A file operation failed, or the payload did not arrive complete.
constexpr DWORD kExitFailed = 2;
// An install for all users without the administrator rights it needs, refused.
constexpr DWORD kExitNeedsAdministrator = 7;
// Installed, but part of the registration, the font or the shortcuts could not be written.
constexpr DWORD kExitPartlyInstalled = 8;

}  // namespace testing_support
