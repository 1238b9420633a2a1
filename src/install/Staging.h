// Where a run stages the new install and moves the earlier one aside: beside the install folder,
// in the same parent and at the same depth, so that renames never copy and the shell's copy and
// delete cost no more than in the install folder itself (under Wine they slow down with every
// level of depth).
// - "<folder>.~setup": the marker, a small hidden file that makes the other two setup's own; the
//   running setup keeps it open, so another setup sees it is in use. It is made first and
//   removed last.
// - "<folder>.~new": the staged new install. The copy goes there, and it takes the install
//   folder's place only when it is complete and holds its record.
// - "<folder>.~old": the earlier install moved aside during the swap, deleted after it.
// At every moment the install folder holds the earlier install or the complete new one; what a
// run ended from outside leaves here, the next run puts right before it does anything else.
#pragma once

#include <windows.h>

#include "common/Handles.h"
#include "install/InstallRun.h"
#include "install/NameList.h"
#include "install/ResolvedTarget.h"

class Staging {
 public:
  // The paths follow from `target`, which must outlive this object.
  explicit Staging(const ResolvedTarget& target) : target_(target) {}
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;

  // Works out the paths once the target is resolved. False when one does not fit MAX_PATH
  // characters.
  bool Locate();
  const wchar_t* NewPath() const { return new_; }
  size_t NewPathLength() const { return wcslen(new_); }  // "<folder>.~old" is as long
  // True when anything of the staging's names exists beside the install folder.
  bool Exists() const;

  // Puts right what an ended run left: finishes its swap, or brings its earlier install back,
  // and removes its staging. Success when nothing of it is left. Refuses names beside the folder
  // that are not setup's own (kTargetWorkFolderInTheWay); kInUse when another setup runs.
  // Afterwards, the install folder may exist where it did not before: resolve it again.
  InstallResult RecoverLeftovers();

  // Creates the install folder's missing parents and the marker, which stays open until it is
  // removed. On failure removes what it made.
  InstallResult Create();

  // After a failure before the swap: deletes the staged install, the marker and the parents
  // Create made. The install folder has not been touched.
  void Discard();

  // Moves the install folder (when it exists) aside and the staged install into its place;
  // when the second move fails, moves the earlier install back. Returns ERROR_SUCCESS or the
  // error of the failed move.
  DWORD Swap(bool targetExists);

  // After the swap: moves the kept entries from the earlier install into the new one, deletes
  // the earlier install and removes the marker. False when something could not be moved or
  // deleted: the marker then stays for the next run to finish.
  bool Finish(const NameList& kept);

 private:
  InstallResult CheckOwnership(bool* ours);
  bool MoveKeptEntries(const NameList& kept);
  // Deletes the staged or the earlier install (`folder`, whose final path is `finalPath`)
  // after checking that it holds no link.
  InstallResult DeleteChecked(const wchar_t* folder, const wchar_t* finalPath);
  bool RemoveMarker();
  void RemoveCreatedParents();

  const ResolvedTarget& target_;
  wchar_t marker_[MAX_PATH] = {};
  wchar_t new_[MAX_PATH] = {};
  wchar_t old_[MAX_PATH] = {};
  wchar_t newFinal_[kFinalPathCapacity] = {};
  wchar_t oldFinal_[kFinalPathCapacity] = {};
  KernelHandle markerHandle_;
  // Length of the deepest part of the install folder's path that existed before Create; the
  // folders Create made lie between it and the parent.
  size_t createdAfter_ = 0;
  bool createdParents_ = false;
};
