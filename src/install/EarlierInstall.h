// What is at the install folder before a run, and whether the run may replace it: nothing, an
// empty folder, an earlier install with its record, or an earlier install made before records
// existed (the folder registered as the install location, holding chrome.exe). Anything else is
// refused. Reads only: it may run on a thread of its own.
#pragma once

#include <cstddef>

#include "install/InstallRun.h"
#include "install/NameList.h"
#include "install/ResolvedTarget.h"

enum class EarlierKind {
  kNothing,      // nothing at the folder
  kEmptyFolder,
  kRecorded,     // an install with its record: what the record does not name is kept
  kUnrecorded,   // an install from before records: everything in it is the install's
};

struct EarlierInstall {
  EarlierKind kind = EarlierKind::kNothing;
  // Top-level entries the user put there: moved into the new install, never deleted.
  NameList kept;
};

// Classifies what is at `target` into `earlier` and checks, entry by entry, that all of it can
// be moved aside and deleted (ReplaceableTree.h); `deletedAtLength` is the length of the path
// where it will be deleted. Returns success, kTargetIsFile, kTargetNotEarlierInstall, or what
// the tree check finds.
InstallResult InspectEarlierInstall(const ResolvedTarget& target, size_t deletedAtLength,
                                    EarlierInstall* earlier);

// The top-level entries of `folder` that `record` does not name, the record itself aside, into
// `kept`. Returns ERROR_SUCCESS or the error of listing the folder.
DWORD CollectKeptEntries(const wchar_t* folder, const NameList& record, NameList* kept);
