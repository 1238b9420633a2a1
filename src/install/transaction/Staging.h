// A run's own work beside the install folder: the names it works under there, and the staging
// that makes the install folder's missing parents and the marker, and removes what it made when
// the run ends.
//
// The names lie in the same parent and at the same depth as the install folder, so that renames
// never copy and the shell's copy costs no more than in the install folder itself (under Wine it
// slows down with every level of depth):
// - "<folder>.~setup": the marker (Marker.h), made first and removed last;
// - "<folder>.~new": the staged new install, which takes the install folder's place only when it
//   is complete and holds its record;
// - "<folder>.~old": the earlier install, moved aside during the swap and deleted after it.
#pragma once

#include <windows.h>

#include "common/Handles.h"
#include "install/InstallResult.h"
#include "install/checks/ResolvedFolder.h"
#include "install/files/FinalPath.h"
#include "install/transaction/Marker.h"

// The names a run works under beside the install folder (above).
struct StagingPaths {
  wchar_t marker[MAX_PATH] = {};
  wchar_t staged[MAX_PATH] = {};
  wchar_t setAside[MAX_PATH] = {};
  // Where the two folders must lead: the parent's final path and their names.
  wchar_t stagedFinal[kFinalPathCapacity] = {};
  wchar_t setAsideFinal[kFinalPathCapacity] = {};

  // Works the paths out from the resolved install folder. False when one does not fit, or the
  // folder is a root (it has no parent to work beside).
  bool Locate(const ResolvedFolder& target);
  // Length of the staged folder's path; "<folder>.~old" is as long.
  size_t StagedLength() const { return wcslen(staged); }
  // True when anything of these names exists.
  bool AnyExists() const;
};

// True when a file or folder exists at `path`.
bool PathExists(const wchar_t* path);

// The run's own work beside the install folder.
class Staging {
 public:
  // `target` and `paths` must outlive this object.
  Staging(const ResolvedFolder& target, const StagingPaths& paths)
      : target_(target), paths_(paths) {}
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;

  // Creates the install folder's missing parents and the marker naming `owned`, which stays
  // open until the run ends. On failure removes what it made.
  InstallResult Create(const OwnedEntries& owned);
  bool Created() const { return marker_.Valid(); }

  // After a run that failed before its swap, or whose swap put the earlier install back: deletes
  // the staged install (checked entry by entry), then the marker and the parents Create made.
  // Whatever cannot be deleted stays, and the marker with it, for the next run.
  void Discard();

  // Removes the marker once nothing else of the run is left beside the folder; otherwise it
  // stays, closed, and makes what is left setup's for the next run.
  void End();

 private:
  void RemoveCreatedParents();

  const ResolvedFolder& target_;
  const StagingPaths& paths_;
  KernelHandle marker_;
  // Length of the deepest part of the install folder's path that existed before Create; the
  // folders Create made lie between it and the parent.
  size_t createdAfter_ = 0;
  bool createdParents_ = false;
};
