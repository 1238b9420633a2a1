// The marker "<folder>.~setup" beside the install folder: a small hidden file that makes the
// staged and the set-aside installs beside it setup's own. A run makes it first, writes and
// flushes its text before anything else exists beside the folder, keeps it open while it works
// (another setup then sees it in use) and removes it last. Its text holds the entries the
// earlier install owns, so that the run that finishes an ended one knows which entries of the
// set-aside install are the user's.
#pragma once

#include <windows.h>

#include "common/Handles.h"
#include "install/files/NameList.h"

// The entries an earlier install owns, deleted with it; the rest of it is the user's.
struct OwnedEntries {
  // False for a marker of a setup that did not write them down: the set-aside install's own
  // record then tells, and without one the new install's record.
  bool known = false;
  NameList names;
};

// Creates the marker at `path`, which must not exist, writes its text with `owned` (whose
// `known` must be set) and flushes it; `handle` keeps it open. Returns ERROR_SUCCESS,
// ERROR_FILE_EXISTS when it exists, or the error of the write; on an error after the file was
// made, the file is deleted again.
DWORD CreateMarker(const wchar_t* path, const OwnedEntries& owned, KernelHandle* handle);

enum class MarkerFound {
  kNone,     // no file of that name
  kOurs,     // setup's marker, read
  kForeign,  // a file or folder of that name that is not setup's marker (empty or other text)
  kInUse,    // a running setup holds it
  kError,    // it could not be read: `error`
};

// Reads the marker at `path`; with kOurs `owned` holds what it names, and `marker` keeps it
// open as a running setup does (another setup then finds it kInUse), for DeleteThroughHandle.
MarkerFound ReadMarker(const wchar_t* path, OwnedEntries* owned, DWORD* error,
                       KernelHandle* marker);
