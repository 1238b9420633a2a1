// A run's own work beside the install folder (StagingPaths.h): it makes the install folder's
// missing parents and the marker, and removes what it made when the run ends.
#pragma once

#include <windows.h>

#include "common/Handles.h"
#include "install/InstallResult.h"
#include "install/transaction/Marker.h"
#include "install/checks/ResolvedTarget.h"
#include "install/transaction/StagingPaths.h"

class Staging {
 public:
  // `target` and `paths` must outlive this object.
  Staging(const ResolvedTarget& target, const StagingPaths& paths)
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

  const ResolvedTarget& target_;
  const StagingPaths& paths_;
  KernelHandle marker_;
  // Length of the deepest part of the install folder's path that existed before Create; the
  // folders Create made lie between it and the parent.
  size_t createdAfter_ = 0;
  bool createdParents_ = false;
};
