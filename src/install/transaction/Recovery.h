// What a run that was ended from outside left beside the install folder, put right by the next
// run before it looks at the earlier install.
#pragma once

#include "install/InstallResult.h"
#include "install/checks/ResolvedFolder.h"
#include "install/files/CheckedDeleteAndRename.h"
#include "install/transaction/Staging.h"

// Finishes the ended run's swap (a complete staged install whose earlier install is set aside
// goes into the install folder's place) or brings its earlier install back, deletes its staged
// install, moves the user's entries out of its set-aside install and deletes the rest, and
// removes its marker, whatever its attributes. It holds the marker open while it works, as a
// running setup does, so that a setup started meanwhile is told another setup is at work.
// Every delete and move is checked as it is made (CheckedDeleteAndRename.h).
// Returns success when nothing of it is left. Refuses, changing nothing more:
// - names beside the folder that are not setup's own (no marker, or a marker setup did not
//   write): kTargetWorkFolderInTheWay naming the entry;
// - something setup did not make in the install folder's place while setup's installs wait
//   beside it: kTargetNotSetupsInstall; both installs are kept;
// - a link in what it would delete or move: kTargetHoldsLink naming it;
// - an entry of the user's that cannot go back because one of its name is there:
//   kTargetKeptEntryLeftAside naming both;
// - a set-aside install whose record cannot be read: kTargetRecordUnreadable.
// kInUse when another setup runs or something holds an entry (named); kWin32Error naming an
// entry that could not be deleted or moved. Afterwards the install folder may
// exist where it did not before: resolve it again.
//
// `done` receives what it did, also when it stopped part-way, for the log.
struct RecoveryDone {
  bool newPutInPlace = false;      // the complete staged install went into the folder's place
  bool earlierPutBack = false;     // the set-aside install went back into the folder's place
  bool stagedDeleted = false;      // a staged install (a copy not put in place) was deleted
  bool setAsideCleared = false;    // the set-aside install was cleared away, the user's entries
                                   // moved into the install
  LeftEntry left;                  // what it could not delete or move, and why
};
InstallResult RecoverEndedRun(const ResolvedFolder& target, const StagingPaths& paths,
                              const RenameHook& hook, RecoveryDone* done);
