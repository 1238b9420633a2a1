// What is at the install folder before a run, and whether the run may replace it: nothing, an
// empty folder, an earlier install with its record, or an earlier install made before records
// existed (the folder registered as the install location, holding chrome.exe). Anything else is
// refused. Reads only: it may run on a thread of its own.
#pragma once

#include <cstddef>

#include "install/InstallResult.h"
#include "install/Marker.h"
#include "install/NameList.h"
#include "install/ResolvedTarget.h"

enum class EarlierKind {
  kNothing,      // nothing at the folder
  kEmptyFolder,
  kRecorded,     // an install with its record: what the record does not name is the user's
  kUnrecorded,   // an install from before records: everything in it now is the install's
};

struct EarlierInstall {
  EarlierKind kind = EarlierKind::kNothing;
  // The top-level entries the earlier install owns, deleted with it after the swap: what its
  // record names, or for an install from before records what it holds now. Entries made there
  // later are the user's as well.
  OwnedEntries owned;
  // The top-level entries the user has there now; they move into the new install.
  NameList kept;
  // Lines of the record that name no plain top-level entry, as they stand: ignored.
  NameList ignoredRecordLines;
};

// Classifies what is at `target` into `earlier` and checks, entry by entry, that all of it can
// be moved aside and deleted (ReplaceableTree.h); `deletedAtLength` is the length of the path
// where it will be deleted. Returns success, kTargetIsFile, kTargetUnderFile (naming the file),
// kTargetNotEarlierInstall, kTargetRecordUnreadable (naming the record), kInUse for a record or
// folder another program holds (naming it), or what the tree check finds.
// `ownLog` (may be null) is the run's log: where it lies at the top of an install folder that
// holds nothing else, the folder counts as empty, and the log as an entry of the user's there.
InstallResult InspectEarlierInstall(const ResolvedTarget& target, size_t deletedAtLength,
                                    const wchar_t* ownLog, EarlierInstall* earlier);

// True when `folder` holds a record that reads as one: a complete install of setup's.
bool HoldsReadableRecord(const wchar_t* folder);
