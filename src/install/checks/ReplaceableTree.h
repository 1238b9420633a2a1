// Finds out, before anything changes, whether a folder tree can be moved aside and deleted
// whole: no entry in use, no link, no folder that cannot be listed. The shell's delete stops at
// the first file in use and follows links to folders; checking first keeps an earlier install
// whole instead, and keeps everything outside it untouched.
#pragma once

#include <cstddef>

#include "install/InstallResult.h"
#include "install/files/NameList.h"

struct ReplaceableTree {
  const wchar_t* folder = nullptr;     // the tree, by its full path
  const wchar_t* finalPath = nullptr;  // its final path: each entry must lead to finalPath\<relative>
  const NameList* kept = nullptr;      // top-level entries that are moved back, not deleted; may be null
  // Length of the path of the folder where the tree is deleted ("<folder>.~old"): each entry
  // deleted there must stay below MAX_PATH. 0: not checked.
  size_t deletedAtLength = 0;
};

// Walks the tree and opens every entry, the folder itself included, for deletion sharing
// nothing: files with DELETE and FILE_WRITE_DATA (DELETE alone for a read-only file), which
// fails on a running program's image, as DELETE alone does not; folders with DELETE.
// Returns success, or the first finding:
// - a link (a reparse point, or an entry whose final path lies elsewhere): kRefused with
//   kTargetHoldsLink and the entry's relative path;
// - an entry open or running (sharing violation): kInUse;
// - an entry deleted where it is moved aside would reach MAX_PATH: kTargetPayloadPathTooLong;
// - any other failure (a folder that cannot be listed, an entry that cannot be opened):
//   kWin32Error.
InstallResult CheckReplaceableTree(const ReplaceableTree& tree);
