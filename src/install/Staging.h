// The work folder of a run, beside the install folder on the same volume so that renames never
// copy: "<install folder>.~setup", hidden. It holds
// - "QuorvellaSetup.work", the marker that makes the folder setup's own, kept open by the
//   running setup so that another setup sees it is in use;
// - "new", the staged new install: the copy goes there, and it takes the install folder's place
//   only when it is complete and holds its record;
// - "old", the earlier install moved aside during the swap, deleted after it.
// At every moment the install folder holds the earlier install or the complete new one; what a
// run ended from outside leaves here, the next run puts right before it does anything else.
#pragma once

#include <windows.h>

#include "common/Handles.h"
#include "install/InstallRun.h"
#include "install/NameList.h"
#include "install/ResolvedTarget.h"

class WorkFolder {
 public:
  // The paths follow from the resolved target, which must outlive this object.
  explicit WorkFolder(const ResolvedTarget& target);
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  // False when a path of the work folder does not fit MAX_PATH characters.
  bool Valid() const { return valid_; }
  const wchar_t* Path() const { return path_; }
  const wchar_t* NewPath() const { return new_; }
  size_t NewPathLength() const { return wcslen(new_); }  // "old" has the same length
  // True when something of the work folder's name exists beside the install folder.
  bool Exists() const;

  // Puts right what an ended run left: finishes its swap, or brings its earlier install back,
  // and removes its work folder. Success when no work folder is left. Refuses a work folder
  // that is not setup's own (kTargetWorkFolderInTheWay); kInUse when another setup runs.
  // Afterwards, the install folder may exist where it did not before: resolve it again.
  InstallResult RecoverLeftovers();

  // Creates the install folder's missing parents, the work folder and its marker, which stays
  // open until the work folder is removed. On failure removes what it made.
  InstallResult Create();

  // After a failure before the swap: deletes "new", the marker, the work folder and the
  // parents Create made. The install folder has not been touched.
  void Discard();

  // Moves the install folder (when it exists) to "old" and "new" into its place; when the
  // second move fails, moves "old" back. Returns ERROR_SUCCESS or the error of the failed move.
  DWORD Swap(bool targetExists);

  // After the swap: moves the kept entries from "old" into the new install, deletes "old" and
  // removes the work folder. False when something could not be moved or deleted: the work
  // folder then stays for the next run to finish.
  bool Finish(const NameList& kept);

 private:
  InstallResult CheckOwnership(bool* ours);
  bool MoveKeptEntries(const NameList& kept);
  // Deletes a folder of the work folder ("new" or "old") after checking it holds no link.
  InstallResult DeleteChecked(const wchar_t* folder, const wchar_t* name);
  bool RemoveMarkerAndFolder();
  void RemoveCreatedParents();

  const ResolvedTarget& target_;
  bool valid_ = false;
  wchar_t path_[MAX_PATH] = {};
  wchar_t new_[MAX_PATH] = {};
  wchar_t old_[MAX_PATH] = {};
  wchar_t marker_[MAX_PATH] = {};
  wchar_t finalPath_[kFinalPathCapacity] = {};  // of the work folder
  KernelHandle markerHandle_;
  // Length of the deepest part of the install folder's path that existed before Create; the
  // folders Create made lie between it and the parent.
  size_t createdAfter_ = 0;
  bool createdParents_ = false;
};
