#include "install/checks/ProtectedFolders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "common/BoundedString.h"
#include "common/SystemLibraries.h"

namespace {

// Where a protected folder's path comes from.
enum class FolderSource {
  kWindowsFolder,  // GetWindowsDirectoryW
  kSystemFolder,   // GetSystemDirectoryW
  kUsersRoot,      // the folder that holds the user's profile
  kShellFolder,    // SHGetFolderPathW with `csidl`
  kKnownFolder,    // SHGetKnownFolderPath with `knownFolder`, for folders without a CSIDL
};

struct ProtectedFolderRow {
  FolderSource source;
  int csidl;
  const KNOWNFOLDERID* knownFolder;
};
const ProtectedFolderRow kProtectedFolders[] = {
    {FolderSource::kWindowsFolder, 0, nullptr},
    {FolderSource::kSystemFolder, 0, nullptr},
    {FolderSource::kUsersRoot, 0, nullptr},
    {FolderSource::kShellFolder, CSIDL_PROFILE, nullptr},
    {FolderSource::kShellFolder, CSIDL_PROGRAM_FILES, nullptr},
    {FolderSource::kShellFolder, CSIDL_PROGRAM_FILESX86, nullptr},
    {FolderSource::kShellFolder, CSIDL_PROGRAM_FILES_COMMON, nullptr},
    {FolderSource::kShellFolder, CSIDL_PROGRAM_FILES_COMMONX86, nullptr},
    // The user's personal folders, then the same folders shared by all users.
    {FolderSource::kShellFolder, CSIDL_DESKTOPDIRECTORY, nullptr},
    {FolderSource::kShellFolder, CSIDL_PERSONAL, nullptr},
    {FolderSource::kKnownFolder, 0, &FOLDERID_Downloads},
    {FolderSource::kShellFolder, CSIDL_MYPICTURES, nullptr},
    {FolderSource::kShellFolder, CSIDL_MYMUSIC, nullptr},
    {FolderSource::kShellFolder, CSIDL_MYVIDEO, nullptr},
    {FolderSource::kShellFolder, CSIDL_APPDATA, nullptr},
    {FolderSource::kShellFolder, CSIDL_LOCAL_APPDATA, nullptr},
    {FolderSource::kShellFolder, CSIDL_STARTMENU, nullptr},
    {FolderSource::kShellFolder, CSIDL_PROGRAMS, nullptr},
    {FolderSource::kKnownFolder, 0, &FOLDERID_Public},
    {FolderSource::kShellFolder, CSIDL_COMMON_DESKTOPDIRECTORY, nullptr},
    {FolderSource::kShellFolder, CSIDL_COMMON_DOCUMENTS, nullptr},
    {FolderSource::kKnownFolder, 0, &FOLDERID_PublicDownloads},
    {FolderSource::kShellFolder, CSIDL_COMMON_PICTURES, nullptr},
    {FolderSource::kShellFolder, CSIDL_COMMON_MUSIC, nullptr},
    {FolderSource::kShellFolder, CSIDL_COMMON_VIDEO, nullptr},
    {FolderSource::kShellFolder, CSIDL_COMMON_APPDATA, nullptr},
    {FolderSource::kShellFolder, CSIDL_COMMON_STARTMENU, nullptr},
    {FolderSource::kShellFolder, CSIDL_COMMON_PROGRAMS, nullptr},
};

// A folder that does not exist yet is still named, so that an install into it cannot later
// replace what the user keeps there.
bool GetShellFolder(int csidl, wchar_t* path) {
  return loaded::SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_DONT_VERIFY, nullptr,
                                  SHGFP_TYPE_CURRENT, path) == S_OK;
}

// SHGetKnownFolderPath exists from Windows Vista on: on Windows XP there is no such folder.
bool GetKnownFolder(const KNOWNFOLDERID& id, wchar_t* path) {
  if (loaded::SHGetKnownFolderPath == nullptr) return false;
  PWSTR found = nullptr;
  HRESULT result = loaded::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &found);
  bool fits = SUCCEEDED(result) && found != nullptr && bounded::Copy(path, MAX_PATH, found);
  // The buffer is the caller's to free whether the call succeeded or not.
  loaded::CoTaskMemFree(found);
  if (!fits) path[0] = L'\0';
  return fits;
}

bool GetRowPath(const ProtectedFolderRow& row, wchar_t* path) {
  switch (row.source) {
    case FolderSource::kWindowsFolder: {
      UINT length = GetWindowsDirectoryW(path, MAX_PATH);
      return length > 0 && length < MAX_PATH;
    }
    case FolderSource::kSystemFolder: {
      UINT length = GetSystemDirectoryW(path, MAX_PATH);
      return length > 0 && length < MAX_PATH;
    }
    case FolderSource::kUsersRoot: {
      if (!GetShellFolder(CSIDL_PROFILE, path)) return false;
      wchar_t* lastSeparator = wcsrchr(path, L'\\');
      if (lastSeparator == nullptr) return false;
      *lastSeparator = L'\0';
      return true;
    }
    case FolderSource::kShellFolder:
      return GetShellFolder(row.csidl, path);
    case FolderSource::kKnownFolder:
      return GetKnownFolder(*row.knownFolder, path);
  }
  return false;
}

}  // namespace

size_t ProtectedFolderCount() { return sizeof kProtectedFolders / sizeof kProtectedFolders[0]; }

bool GetProtectedFolder(size_t index, wchar_t* path) {
  path[0] = L'\0';
  if (index >= ProtectedFolderCount()) return false;
  if (GetRowPath(kProtectedFolders[index], path) && path[0] != L'\0') return true;
  path[0] = L'\0';
  return false;
}
