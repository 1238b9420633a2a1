// A depth-first walk of a folder tree, for the payload walk, the earlier install's walk and the
// verification of the copy. One path buffer serves the whole walk.
#pragma once

#include <windows.h>

#include "common/WideText.h"

// One entry the walk met. Borrowed for the visitor's call.
struct TreeEntry {
  const WideText* path = nullptr;  // the entry's full path
  size_t relativeStart = 0;        // where its path relative to the walked folder starts
  const WIN32_FIND_DATAW* data = nullptr;

  const wchar_t* Relative() const { return path->Get() + relativeStart; }
  size_t RelativeLength() const { return path->Length() - relativeStart; }
  bool IsFolder() const { return (data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
  bool IsLink() const { return (data->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
  ULONGLONG Size() const {
    return (static_cast<ULONGLONG>(data->nFileSizeHigh) << 32) | data->nFileSizeLow;
  }
};

// What the walk does after a visit.
enum class WalkNext {
  kGoOn,       // on, into the entry when it is a folder
  kSkipBelow,  // on, but not into this folder
  kStop,       // end the walk: it returns ERROR_CANCELLED
};
using TreeVisitor = WalkNext (*)(void* context, const TreeEntry& entry);

// Visits every entry below `folder` (not the folder itself), each folder before what it holds.
// Never goes into a link (a reparse point). Returns ERROR_SUCCESS when every folder was listed
// whole, ERROR_CANCELLED when a visitor stopped the walk, else the error of the first folder
// that could not be listed.
DWORD WalkTree(const wchar_t* folder, TreeVisitor visit, void* context);
