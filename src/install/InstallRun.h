// One complete install, without any user interface: check, copy the payload beside the install
// folder, verify it, swap it in, register, font, shortcuts. The caller turns the result into
// words (src/app) and drives the progress bar.
#pragma once

#include <windows.h>

#include "install/InstallResult.h"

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
  // The full path of this run's own log, or null: a log inside the install folder is setup's
  // own file there, which alone does not make the folder one that is not an earlier install.
  // A log inside an entry the run deletes, or at a name the new install takes, is ended
  // (InstallObserver::endLog) before anything changes.
  const wchar_t* logFile = nullptr;
};

struct RecoveryDone;

// Where a run reports to; every member may be null. The calls come from the thread that runs
// the install, except `progress` during the copy, which a monitoring thread of the run sends
// (never at the same time as the run's own thread).
struct InstallObserver {
  void* context = nullptr;
  // Progress bar position, 0 to 100: 10 at the start, positions between 10 and 50 during the
  // copy (never going backwards), 50, 70, 85, 100 on success; 0 as the last one on failure.
  void (*progress)(void* context, int position) = nullptr;
  // A step is about to start. The recovery step is reported only when an ended run left
  // something beside the folder; the font and shortcut steps only when asked for.
  void (*stepStarting)(void* context, InstallStep step) = nullptr;
  // A step ended, successfully or not, after `milliseconds`.
  void (*stepEnded)(void* context, InstallStep step, bool succeeded, DWORD milliseconds) = nullptr;
  // Something worth a line in the log that is no step of its own (a line of a record that was
  // ignored); one line of text, borrowed for the call.
  void (*note)(void* context, const wchar_t* text) = nullptr;
  // What the recovery of an ended run did, also when it stopped part-way (install/Recovery.h);
  // borrowed for the call.
  void (*recovered)(void* context, const RecoveryDone& done) = nullptr;
  // A key, value or file the registration, the font or the shortcut step could not write, as
  // a user or administrator would look for it, with the error; borrowed for the call.
  void (*writeFailed)(void* context, const wchar_t* what, DWORD error) = nullptr;
  // The run's log lies where the run deletes or replaces: it must end now, before anything
  // changes, and its file go again where this run made it. Returns true when the file is still
  // there (it was there before the run). After the call `logFile` of the request may no longer
  // be read.
  bool (*endLog)(void* context) = nullptr;
  // For tests: called before each rename that moves an install, the staged install or one of
  // the user's entries into or out of the install folder's place. A result other than
  // ERROR_SUCCESS makes that rename fail with it, as if Windows had refused it.
  DWORD (*renameFault)(void* context, const wchar_t* from, const wchar_t* to) = nullptr;
  // For tests: how long, in milliseconds, the swap, the finish and the recovery try again an
  // entry that something holds; 0 for the run's own time (seconds, for a scanner to let go).
  DWORD inUseRetryMs = 0;
  // For tests: called on the run's thread once the shell copy has returned, while the copy's
  // monitor still sends `progress` (for a copy big enough to be monitored). A test may hold the
  // run here to see the bar follow the copy, whatever the speed of the machine.
  void (*copyReturned)(void* context) = nullptr;
};

// Runs the install synchronously on the calling thread and says how it ended. Shows nothing.
// A run that fails before its swap leaves the earlier install (or the empty or missing folder)
// as it was; one that ends kUnfinished or kNotSwapped says what it left beside the folder, and
// the next run completes it. kPartlyInstalled: the install is in place, but not all that came
// after it could be written.
InstallResult RunInstall(const InstallRequest& request, const InstallObserver& observer);
