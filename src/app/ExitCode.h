// Process exit codes of the setup program. The values are part of its command-line interface:
// deployment tools and scripts test them, so they are never renumbered.
#pragma once

#include "install/InstallResult.h"

enum ExitCode : int {
  // The setup window closed: after an install, Cancel or its close box. A start in window mode
  // that fails (no memory, no window, a library of Windows missing) ends with this code too: the
  // window reports its results in boxes, not in the exit code.
  kExitWindowClosed = 0,
  // An unattended install ran and succeeded.
  kExitUnattendedSucceeded = 1,
  // An unattended install failed for another reason than the codes below: a copy, its
  // verification or another file operation failed, or the new install is in place but what is
  // left of the earlier one beside it could not be cleared away (a link, a name taken). Also an
  // unattended run that could not start (no memory, or a library of Windows that could not be
  // loaded from the system folder).
  kExitUnattendedFailed = 2,
  // A file of the earlier install is in use (the browser is running), also when only what is
  // left beside the new install could not be cleared away, or another setup is at work on the
  // folder: retry later; the next run finishes. The log's last line says which.
  kExitInUse = 3,
  // Not enough free space on the target's drive: found before the copy, or met during the run
  // (the drive filled, or has no room left for another file).
  kExitNotEnoughSpace = 4,
  // The folder or the command line cannot be used: a refused folder, no folder for an unattended
  // run, or a run without "--silent" where no window can be seen.
  kExitUnusableFolderOrCommandLine = 5,
  // The payload folder is missing or incomplete.
  kExitPayloadMissing = 6,
  // An install for all users without the administrator rights it needs, refused before anything
  // changed: run it as an administrator (or as SYSTEM), or install for the current user.
  kExitNeedsAdministrator = 7,
  // The browser's files are installed, but part of its registration, the font or the shortcuts
  // could not be written (the log lists each): run it again with the rights it lacked.
  kExitPartlyInstalled = 8,
};

// The exit code of an unattended run that ended with `result`.
inline ExitCode UnattendedExitCode(const InstallResult& result) {
  switch (result.status) {
    case InstallStatus::kSucceeded: return kExitUnattendedSucceeded;
    case InstallStatus::kRefused: return kExitUnusableFolderOrCommandLine;
    case InstallStatus::kInUse: return kExitInUse;
    case InstallStatus::kNotEnoughSpace: return kExitNotEnoughSpace;
    case InstallStatus::kPayloadMissing: return kExitPayloadMissing;
    case InstallStatus::kWin32Error:
      return IsDiskFullError(result.win32Error) ? kExitNotEnoughSpace : kExitUnattendedFailed;
    case InstallStatus::kIncomplete: return kExitUnattendedFailed;
    case InstallStatus::kNeedsAdministrator: return kExitNeedsAdministrator;
    case InstallStatus::kPartlyInstalled: return kExitPartlyInstalled;
    case InstallStatus::kUnfinished:
    case InstallStatus::kNotSwapped:
      return result.leftBecause == LeftReason::kError && IsInUseError(result.win32Error)
                 ? kExitInUse
                 : kExitUnattendedFailed;
  }
  return kExitUnattendedFailed;
}
