// What the steps after the copy could not write: the registration, the Uninstall entry, the
// emoji font and the shortcuts each add every key, value or file they failed to write, as it
// happens. The run keeps the first one to name it to the user and counts them all; an observer
// may list each one (the log does).
#pragma once

#include <windows.h>

#include "common/BoundedString.h"

struct WriteFailures {
  void* context = nullptr;
  // Called for every failure as it is added, with the text and error Add was given; may be
  // null. `what` is borrowed for the call.
  void (*failed)(void* context, const wchar_t* what, DWORD error) = nullptr;

  unsigned count = 0;
  // The first failure: its error and the place, cut to fit and always terminated.
  DWORD firstError = ERROR_SUCCESS;
  wchar_t first[MAX_PATH] = {};

  bool Any() const { return count != 0; }

  // Adds one failure. `what` names the place as a user or an administrator would look for it:
  // for the registry the root's full name, the key's path and, for a value, its name; for a
  // file its full path. An error of ERROR_SUCCESS (a call that failed without saying why) is
  // kept as ERROR_GEN_FAILURE, so that every failure carries an error.
  void Add(const wchar_t* what, DWORD error) {
    if (error == ERROR_SUCCESS) error = ERROR_GEN_FAILURE;
    if (count == 0) {
      firstError = error;
      (void)bounded::Copy(first, what);
    }
    ++count;
    if (failed != nullptr) failed(context, what, error);
  }
};

// Adds the failure when the step was given somewhere to report to; a step given null reports
// nothing.
inline void ReportWriteFailure(WriteFailures* failures, const wchar_t* what, DWORD error) {
  if (failures != nullptr) failures->Add(what, error);
}
