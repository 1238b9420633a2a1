// What is at the install folder before a run, and whether the run may replace it: nothing, an
// empty folder, an earlier install with its record, or an earlier install made before records
// existed (the folder registered as the install location, holding chrome.exe). Anything else is
// refused. Reads only: it may run on a thread of its own.
#pragma once

#include <cstddef>

#include "install/InstallResult.h"
#include "install/checks/ResolvedFolder.h"
#include "install/files/NameList.h"
#include "install/transaction/Marker.h"

enum class EarlierKind {
  kNothing,      // nothing at the folder
  kEmptyFolder,
  kRecorded,     // an install with its record: what the record does not name is the user's
  // An install from before records: what the new payload names at its top level is the
  // install's, the rest is kept, since setup cannot tell the browser's from the user's there.
  kUnrecorded,
};

struct EarlierInstall {
  EarlierKind kind = EarlierKind::kNothing;
  // The top-level entries the earlier install owns, deleted with it after the swap: what its
  // record names, or for an install from before records those it holds now that the new
  // payload names. Entries made there later are the user's as well.
  OwnedEntries owned;
  // The top-level entries the user has there now; they move into the new install.
  NameList kept;
  // Lines of the record that name no plain top-level entry, as they stand: ignored.
  NameList ignoredRecordLines;
  // Of an install from before records, every top-level entry it holds (the run's log left
  // out), until the payload tells which are the install's (ClaimPayloadNames).
  NameList unrecordedEntries;
  // The path of the run's log inside the folder, relative to it; empty when it lies elsewhere.
  WideText logRelative;
};

// Classifies what is at `target` into `earlier`. Returns success, kTargetIsFile,
// kTargetUnderFile (naming the file), kTargetNotEarlierInstall, kTargetRecordUnreadable (naming
// the record), or kInUse for a record or folder another program holds (naming it).
// `ownLog` (may be null) is the run's log: where it lies at the top of an install folder that
// holds nothing else, the folder counts as empty; the log is in no list until
// ClaimPayloadNames.
InstallResult InspectEarlierInstall(const ResolvedFolder& target, const wchar_t* ownLog,
                                    EarlierInstall* earlier);

// Once the payload's top-level names are known: of an install from before records, the entries
// `payloadNames` names become the install's and the rest are kept. The run's log, where it lies
// directly in the folder, is kept as the user's entry, unless it lies inside an entry the
// earlier install owns or at a name of `payloadNames`: then `logInTheWay` is set, and the log
// is in no list. False when memory ran out.
bool ClaimPayloadNames(const NameList& payloadNames, EarlierInstall* earlier, bool* logInTheWay);

// After the log was ended for lying in the way (ClaimPayloadNames) while its file, there before
// the run, stays: the file counts as the entry it is, the install's where `owned` names it or
// the payload names it in an install from before records, else the user's. False when memory
// ran out.
bool ClaimLogLeftInTheWay(EarlierInstall* earlier);

// Checks, entry by entry, that all of the earlier install can be moved aside and deleted
// (ReplaceableTree.h); `deletedAtLength` is the length of the path where it will be deleted.
InstallResult CheckEarlierInstallTree(const ResolvedFolder& target, size_t deletedAtLength,
                                      const EarlierInstall& earlier);

// True when `folder` holds a record that reads as one: a complete install of setup's.
bool HoldsReadableRecord(const wchar_t* folder);
