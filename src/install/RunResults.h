// Short ways to build the result of a failed run, for the engine's own checks and steps. Each
// check returns an InstallResult; kSucceeded means "go on".
#pragma once

#include "common/BoundedString.h"
#include "install/InstallRun.h"

inline InstallResult StatusResult(InstallStatus status) {
  InstallResult result;
  result.status = status;
  return result;
}

// A refusal; `detail` (may be null) names the entry in the way, cut to fit.
inline InstallResult Refusal(TargetRefusal refusal, const wchar_t* detail = nullptr) {
  InstallResult result = StatusResult(InstallStatus::kRefused);
  result.refusal = refusal;
  if (detail != nullptr) (void)bounded::Copy(result.detail, detail);
  return result;
}

inline InstallResult Win32Failure(DWORD error, InstallStatus status = InstallStatus::kWin32Error) {
  InstallResult result = StatusResult(status);
  result.win32Error = error == ERROR_SUCCESS ? ERROR_GEN_FAILURE : error;
  return result;
}

// The result of a failed open or move: a sharing violation means something holds the entry.
inline InstallResult OpenFailure(DWORD error) {
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
    return StatusResult(InstallStatus::kInUse);
  }
  return Win32Failure(error);
}
