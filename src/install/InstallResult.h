// How an install run ended, and the short ways the engine's steps build that result. The engine
// returns it; src/app turns it into words and into the exit code.
#pragma once

#include <windows.h>

#include "common/BoundedString.h"
#include "install/TargetRefusal.h"

// The steps of a run, in their order. Each is reported to the observer when it ends, and a
// failed result says in which one the run stopped.
enum class InstallStep {
  kFolder,         // whether setup may work in the install folder at all
  kRights,         // for all users: whether this run may write what such an install writes
  kRecovery,       // what an ended run left beside the folder, put right
  kChecks,         // the earlier install, the payload, the free space
  kCopy,           // the payload into the staged install
  kVerification,   // every payload file arrived with its size; the record written
  kSwap,           // the staged install takes the earlier one's place
  kClearSetAside,  // the user's entries moved across, the earlier install deleted
  kRegistration,   // removal of earlier registrations and the registration
  kEmojiFont,
  kShortcuts,
};

// Values are stable: the exit codes of unattended runs are chosen from them.
enum class InstallStatus {
  kSucceeded = 0,
  kRefused,         // the folder cannot be used: `refusal`, and `detail` where it names an entry
  kInUse,           // a file of the earlier install is open or running, or another setup runs
  kNotEnoughSpace,  // `neededBytes` and `freeBytes` on the target's drive
  kPayloadMissing,  // no payload folder with chrome.exe in the current directory: `win32Error`;
                    // or one holding a link, ERROR_CANT_ACCESS_FILE with the link in `detail`
  kWin32Error,      // a file operation failed: `win32Error` (0: it failed without an error code)
  kIncomplete,      // the copy left a payload file missing or of another size: `detail`
  // The new install is in the install folder, but the earlier one could not be cleared away
  // whole: `detail` names what is left beside the folder; why in `leftBecause` (a link, or a
  // name taken with `otherDetail` the place it should have gone) or else `win32Error`. The
  // next run finishes the work.
  kUnfinished,
  // Neither install could be put back in the install folder's place: the earlier one is kept
  // in `detail`, the new one in `otherDetail`; `win32Error` says why. The next run puts the new
  // install in place.
  kNotSwapped,
  // An install for all users that this run lacks the rights for, refused before anything
  // changed: `detail` names the first place it may not write, `win32Error` the error.
  kNeedsAdministrator,
  // The files are installed, but part of the registration, the font or the shortcuts could not
  // be written: `detail` names the first such key, value or file, `win32Error` its error,
  // `failedWrites` how many failed in all.
  kPartlyInstalled,
};

// The last status: a test walks every one up to it for its text and exit code.
constexpr InstallStatus kLastInstallStatus = InstallStatus::kPartlyInstalled;

// Why kUnfinished left an entry beside the install folder: what the user does about it differs.
enum class LeftReason {
  kError,      // Windows refused to delete or move it: `win32Error`
  kLink,       // it is a link, which setup never deletes or moves through
  kNameTaken,  // an entry of the user's whose name in the install folder is taken: `otherDetail`
};

// The result of a run. Nothing in it is borrowed.
struct InstallResult {
  // A constructor of its own, so that `InstallResult()` sets each member once, by its
  // initialiser below, rather than zeroing the whole result (over a kilobyte) before that at
  // every place that makes one. Constant, so that a static holder of a result (the window's
  // run) still starts as constant data, with no code to run before the program starts.
  constexpr InstallResult() {}

  InstallStatus status = InstallStatus::kSucceeded;
  InstallStep step = InstallStep::kFolder;  // where a failed run stopped
  TargetRefusal refusal = kTargetAccepted;  // with kRefused
  LeftReason leftBecause = LeftReason::kError;  // with kUnfinished
  DWORD win32Error = ERROR_SUCCESS;         // with kWin32Error, kPayloadMissing, kUnfinished...
  ULONGLONG neededBytes = 0;                // with kNotEnoughSpace
  ULONGLONG freeBytes = 0;                  // with kNotEnoughSpace
  // The entry in question, where a result names one: with kIncomplete the payload file
  // relative to the payload folder; otherwise a full path. Empty when none. Cut to fit, always
  // terminated.
  wchar_t detail[MAX_PATH] = {};
  // A second place, where a result names two (a name taken in both). Empty when none.
  wchar_t otherDetail[MAX_PATH] = {};
  unsigned failedWrites = 0;  // with kPartlyInstalled
  // With kInUse: another setup is working on the install folder now (`detail` is its marker),
  // rather than a program holding an entry (`detail` is the entry, where known).
  bool anotherSetup = false;

  bool Succeeded() const { return status == InstallStatus::kSucceeded; }
};

inline InstallResult StatusResult(InstallStatus status) {
  InstallResult result;
  result.status = status;
  return result;
}

// A refusal; `detail` and `otherDetail` (either may be null) name the entries in question.
inline InstallResult Refusal(TargetRefusal refusal, const wchar_t* detail = nullptr,
                             const wchar_t* otherDetail = nullptr) {
  InstallResult result = StatusResult(InstallStatus::kRefused);
  result.refusal = refusal;
  if (detail != nullptr) (void)bounded::Copy(result.detail, detail);
  if (otherDetail != nullptr) (void)bounded::Copy(result.otherDetail, otherDetail);
  return result;
}

// A failed file operation. An error of 0 stays 0: the operation failed without telling why.
inline InstallResult Win32Failure(DWORD error, InstallStatus status = InstallStatus::kWin32Error) {
  InstallResult result = StatusResult(status);
  result.win32Error = error;
  return result;
}

// True for the errors that say for certain another program holds the entry: it is open without
// sharing, or a part of it is locked.
inline bool IsHeldError(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// True for the errors of an entry that another program may hold: the held errors, and access
// denied, which Windows reports for a running program's file and for a folder with such a file
// inside that is to be renamed (but also where the user lacks the rights).
inline bool IsInUseError(DWORD error) {
  return IsHeldError(error) || error == ERROR_ACCESS_DENIED;
}

// True for the errors of an entry that is not there (any more).
inline bool IsGoneError(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// True for the errors of a drive that is full (no free space, or no room left in its file
// table or for another file).
inline bool IsDiskFullError(DWORD error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

// The result of a failed open or move before anything changed: a sharing violation means
// something holds the entry, which `entry` (may be null) names. Access denied stays an error
// here: the user may lack the rights.
inline InstallResult OpenFailure(DWORD error, const wchar_t* entry = nullptr) {
  if (IsHeldError(error)) {
    InstallResult result = StatusResult(InstallStatus::kInUse);
    if (entry != nullptr) (void)bounded::Copy(result.detail, entry);
    return result;
  }
  return Win32Failure(error);
}

// Another setup holds its marker `marker` beside the install folder: it is working there now.
inline InstallResult AnotherSetupRuns(const wchar_t* marker) {
  InstallResult result = StatusResult(InstallStatus::kInUse);
  result.anotherSetup = true;
  (void)bounded::Copy(result.detail, marker);
  return result;
}
