// One complete install, without any user interface: check, copy the payload, register, font,
// shortcuts. The caller turns the result into words (src/app) and drives the progress bar.
#pragma once

#include <windows.h>

#include "install/TargetPathRules.h"

// What a run is asked to do.
struct InstallRequest {
  // The install folder exactly as the user gave it; borrowed for the call. The registry keeps
  // this text; file work uses its resolved full path.
  const wchar_t* targetFolder = nullptr;
  bool perUser = true;  // current user; false: all users
  bool installEmojiFont = false;
  bool createShortcuts = false;
  bool noRegistryWrites = false;  // no removal of earlier registrations, no registration
  bool stillwrenMode = false;     // passed on to the shortcuts
  bool classicTheme = false;      // passed on to the shortcuts
};

// How a run ended. Values are stable: the exit codes of unattended runs are chosen from them.
enum class InstallStatus {
  kSucceeded = 0,
  kRefused,         // the folder cannot be used: `refusal`, and `detail` where it names an entry
  kInUse,           // a file of the earlier install is open or running, or another setup runs
  kNotEnoughSpace,  // `neededBytes` and `freeBytes` on the target's drive
  kPayloadMissing,  // no payload folder with chrome.exe in the current directory: `win32Error`
  kWin32Error,      // a file operation failed: `win32Error`
  kIncomplete,      // the copy left a payload file missing or of another size: `detail`
};

// The result of a run. Nothing in it is borrowed.
struct InstallResult {
  InstallStatus status = InstallStatus::kSucceeded;
  TargetRefusal refusal = kTargetAccepted;  // with kRefused
  DWORD win32Error = ERROR_SUCCESS;         // with kWin32Error and kPayloadMissing
  ULONGLONG neededBytes = 0;                // with kNotEnoughSpace
  ULONGLONG freeBytes = 0;                  // with kNotEnoughSpace
  // With kIncomplete: the first payload entry missing or different, relative to the payload
  // folder. With a refusal that names an entry (a link in the earlier install, an entry in the
  // way): that entry's path. Otherwise empty. Cut to fit, always terminated.
  wchar_t detail[MAX_PATH] = {};

  bool Succeeded() const { return status == InstallStatus::kSucceeded; }
};

// The steps a run reports when each ends, for the log.
enum class InstallStep {
  kChecks,        // folder, payload, earlier install, free space
  kCopy,          // the payload into its new place
  kVerification,  // every payload file arrived with its size
  kReplacement,   // the new install takes the earlier one's place
  kRegistration,  // removal of earlier registrations and the registration
  kEmojiFont,
  kShortcuts,
};

// Where a run reports to; every member may be null. The calls come from the thread that runs
// the install, except `progress` during the copy, which a monitoring thread of the run sends
// (never at the same time as the run's own thread).
struct InstallObserver {
  void* context = nullptr;
  // Progress bar position, 0 to 100: 10 at the start, positions between 10 and 50 during the
  // copy (never going backwards), 50, 70, 85, 100 on success; 0 as the last one on failure.
  void (*progress)(void* context, int position) = nullptr;
  // A step ended, successfully or not, after `milliseconds`.
  void (*stepEnded)(void* context, InstallStep step, bool succeeded, DWORD milliseconds) = nullptr;
};

// Runs the install synchronously on the calling thread and says how it ended. Shows nothing.
// A run that fails leaves the earlier install (or the empty or missing folder) as it was.
InstallResult RunInstall(const InstallRequest& request, const InstallObserver& observer);
