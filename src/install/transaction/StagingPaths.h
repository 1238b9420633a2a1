// The names a run works under beside the install folder, in the same parent and at the same
// depth, so that renames never copy and the shell's copy costs no more than in the install
// folder itself (under Wine it slows down with every level of depth):
// - "<folder>.~setup": the marker (Marker.h), made first and removed last;
// - "<folder>.~new": the staged new install, which takes the install folder's place only when it
//   is complete and holds its record;
// - "<folder>.~old": the earlier install, moved aside during the swap and deleted after it.
#pragma once

#include <windows.h>

#include "install/files/FinalPath.h"
#include "install/checks/ResolvedTarget.h"

struct StagingPaths {
  wchar_t marker[MAX_PATH] = {};
  wchar_t staged[MAX_PATH] = {};
  wchar_t setAside[MAX_PATH] = {};
  // Where the two folders must lead: the parent's final path and their names.
  wchar_t stagedFinal[kFinalPathCapacity] = {};
  wchar_t setAsideFinal[kFinalPathCapacity] = {};

  // Works the paths out from the resolved install folder. False when one does not fit, or the
  // folder is a root (it has no parent to work beside).
  bool Locate(const ResolvedTarget& target);
  // Length of the staged folder's path; "<folder>.~old" is as long.
  size_t StagedLength() const { return wcslen(staged); }
  // True when anything of these names exists.
  bool AnyExists() const;
};

bool PathExists(const wchar_t* path);
bool IsFolderPath(const wchar_t* path);
