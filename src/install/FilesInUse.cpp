#include "install/FilesInUse.h"

#include <windows.h>

#include "common/Handles.h"
#include "common/WideText.h"

namespace {

// Opens the entry for deletion, sharing nothing: this fails while any other handle is open on
// it, or while it is the image of a running program.
bool CanOpenForDeletion(const WideText& path, bool isFolder) {
  if (path.Failed()) return false;
  DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT | (isFolder ? FILE_FLAG_BACKUP_SEMANTICS : 0);
  KernelHandle entry(CreateFileW(path.Get(), DELETE, 0, nullptr, OPEN_EXISTING, flags, nullptr));
  return entry.Valid() || GetLastError() == ERROR_FILE_NOT_FOUND;
}

// A path below `folder`: the folder, a backslash and `name`.
void ComposeChild(const WideText& folder, const wchar_t* name, WideText* child) {
  child->Append(folder);
  child->Append(L"\\");
  child->Append(name);
}

bool IsFolderFreeToDelete(const WideText& folder) {
  WideText pattern;
  ComposeChild(folder, L"*", &pattern);
  if (pattern.Failed()) return false;
  WIN32_FIND_DATAW entry;
  FindHandle search(FindFirstFileW(pattern.Get(), &entry));
  if (search.Valid()) {
    do {
      if (wcscmp(entry.cFileName, L".") == 0 || wcscmp(entry.cFileName, L"..") == 0) continue;
      WideText path;
      ComposeChild(folder, entry.cFileName, &path);
      bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      bool isLink = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      if (isFolder && !isLink) {
        if (!IsFolderFreeToDelete(path)) return false;
      } else if (!CanOpenForDeletion(path, isFolder)) {
        return false;
      }
    } while (FindNextFileW(search.Get(), &entry));
  }
  return CanOpenForDeletion(folder, true);
}

}  // namespace

bool IsTreeFreeToDelete(const wchar_t* folder) {
  WideText root(folder);
  while (root.Length() > 3 &&
         (root.Get()[root.Length() - 1] == L'\\' || root.Get()[root.Length() - 1] == L'/')) {
    root.Truncate(root.Length() - 1);
  }
  return IsFolderFreeToDelete(root);
}
