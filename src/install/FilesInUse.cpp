#include "install/FilesInUse.h"

#include <windows.h>

#include <string>

#include "common/Handles.h"

namespace {

// Opens the entry for deletion, sharing nothing: this fails while any other handle is open on
// it, or while it is the image of a running program.
bool CanOpenForDeletion(const std::wstring& path, bool isFolder) {
  DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT | (isFolder ? FILE_FLAG_BACKUP_SEMANTICS : 0);
  KernelHandle entry(CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING, flags, nullptr));
  return entry.Valid() || GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool IsFolderFreeToDelete(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  FindHandle search(FindFirstFileW((folder + L"\\*").c_str(), &entry));
  if (search.Valid()) {
    do {
      if (wcscmp(entry.cFileName, L".") == 0 || wcscmp(entry.cFileName, L"..") == 0) continue;
      std::wstring path = folder + L"\\" + entry.cFileName;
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
  std::wstring root(folder);
  while (root.size() > 3 && (root.back() == L'\\' || root.back() == L'/')) root.pop_back();
  return IsFolderFreeToDelete(root);
}
