#include "install/files/TreeWalk.h"

#include "common/Handles.h"

namespace {

// Under Wine no path length is enforced; a walk stops at this length rather than recurse into a
// tree Windows could not hold.
constexpr size_t kLongestWalkedPath = 1024;

struct Walk {
  TreeVisitor visit = nullptr;
  void* context = nullptr;
  WideText path;
  size_t relativeStart = 0;
};

bool IsDotEntry(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// Walks the folder in walk->path; leaves walk->path as it found it.
DWORD WalkFolder(Walk* walk) {
  size_t folderLength = walk->path.Length();
  if (folderLength > kLongestWalkedPath) return ERROR_FILENAME_EXCED_RANGE;
  walk->path.Append(L"\\*");
  if (walk->path.Failed()) return ERROR_NOT_ENOUGH_MEMORY;
  WIN32_FIND_DATAW data;
  FindHandle search(FindFirstFileW(walk->path.Get(), &data));
  walk->path.Truncate(folderLength);
  if (!search.Valid()) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
  }
  do {
    if (IsDotEntry(data.cFileName)) continue;
    walk->path.Append(L"\\");
    walk->path.Append(data.cFileName);
    if (walk->path.Failed()) return ERROR_NOT_ENOUGH_MEMORY;
    TreeEntry entry;
    entry.path = &walk->path;
    entry.relativeStart = walk->relativeStart;
    entry.data = &data;
    WalkNext next = walk->visit(walk->context, entry);
    if (next == WalkNext::kStop) return ERROR_CANCELLED;
    if (next == WalkNext::kGoOn && entry.IsFolder() && !entry.IsLink()) {
      DWORD below = WalkFolder(walk);
      if (below != ERROR_SUCCESS) return below;
    }
    walk->path.Truncate(folderLength);
  } while (FindNextFileW(search.Get(), &data));
  DWORD error = GetLastError();
  return error == ERROR_NO_MORE_FILES ? ERROR_SUCCESS : error;
}

}  // namespace

DWORD WalkTree(const wchar_t* folder, TreeVisitor visit, void* context) {
  Walk walk;
  walk.visit = visit;
  walk.context = context;
  walk.path.Append(folder);
  if (walk.path.Failed()) return ERROR_NOT_ENOUGH_MEMORY;
  walk.relativeStart = walk.path.Length() + 1;
  return WalkFolder(&walk);
}
