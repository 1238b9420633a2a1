// The exit codes an unattended run ends with, as a deployment script sees them: one constant per
// kind of ending, so the tests name the kind and this file alone holds the numbers.
#pragma once

#include <windows.h>

namespace testing_support {

constexpr DWORD kExitSucceeded = 1;
// The folder was refused: its text, its place, or what it holds.
constexpr DWORD kExitRefused = 2;
// A file of the earlier install is open or running.
constexpr DWORD kExitInUse = 2;
// The folder's drive has too little free space for the payload.
constexpr DWORD kExitNotEnoughSpace = 2;
// No payload folder with chrome.exe in the current directory.
constexpr DWORD kExitPayloadMissing = 2;
// A file operation failed, or the payload did not arrive complete.
constexpr DWORD kExitFailed = 2;

}  // namespace testing_support
