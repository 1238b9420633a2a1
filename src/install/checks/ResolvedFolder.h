// A folder of the run worked out once, at the start, into one value that every later check and
// step uses: the text as given, its full long path, whether and what it is, where it really
// leads, and the identity (file index) of its existing part and of that part's ancestors. The
// install folder and the payload folder are both resolved this way.
#pragma once

#include <windows.h>

#include "install/files/FinalPath.h"

// Enough for a path of MAX_PATH characters: one link a component.
constexpr size_t kIdentityChainCapacity = MAX_PATH / 2;

struct ResolvedFolder {
  // Full path, long names in its existing part, normalised, no trailing separator (a root is
  // "C:"). All file work uses this.
  wchar_t path[MAX_PATH] = {};
  size_t length = 0;
  // path[0, existingLength) is the deepest part that exists (the whole path when it exists).
  size_t existingLength = 0;
  bool exists = false;
  DWORD attributes = INVALID_FILE_ATTRIBUTES;  // of the path itself, when it exists
  bool existingIsFolder = false;               // the existing part is a folder, not a file
  // It exists and is a link, or leads elsewhere than its parent's final path and its name.
  bool isLink = false;
  // Final path of the existing part followed by the rest of `path`.
  wchar_t finalPath[kFinalPathCapacity] = {};
  // Final path of the parent (of `path`, not of the existing part); empty for a root.
  wchar_t parentFinalPath[kFinalPathCapacity] = {};
  // The existing part (first) and each folder above it by name, up to the root: the length of
  // its path within `path`, and its file index.
  struct ChainLink {
    size_t length;
    FileIndex index;
  };
  ChainLink chain[kIdentityChainCapacity];
  size_t chainLength = 0;

  const wchar_t* Name() const;  // the last component of `path`
  bool IsFolder() const { return exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
  // True when the existing `other` (file index `index`) is the existing part or a folder above
  // it, on the same volume.
  bool ChainHolds(FileIndex index, const wchar_t* other) const;
};

// Resolves `text`, which must have passed CheckTargetText (or be a full path of the system's).
// Returns ERROR_SUCCESS, ERROR_FILENAME_EXCED_RANGE when a path does not fit, or the error of a
// call that failed. `target` is large: keep one per run.
DWORD ResolveFolder(const wchar_t* text, ResolvedFolder* target);
