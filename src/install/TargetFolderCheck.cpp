#include "install/TargetFolderCheck.h"

#include <shlobj.h>

#include "common/BoundedString.h"
#include "common/Handles.h"
#include "common/WideText.h"

namespace {

constexpr DWORD kComparePathCapacity = 1024;

// Where a protected folder's path comes from.
enum class FolderSource {
  kWindowsFolder,  // GetWindowsDirectoryW
  kSystemFolder,   // GetSystemDirectoryW
  kUsersRoot,      // the folder that holds the user's profile
  kShellFolder,    // SHGetFolderPathW with `csidl`
};

// Folders an install must never replace, nor any folder that holds one of them.
struct ProtectedFolder {
  FolderSource source;
  int csidl;
};
constexpr ProtectedFolder kProtectedFolders[] = {
    {FolderSource::kWindowsFolder, 0},
    {FolderSource::kSystemFolder, 0},
    {FolderSource::kUsersRoot, 0},
    {FolderSource::kShellFolder, CSIDL_PROFILE},
    {FolderSource::kShellFolder, CSIDL_PROGRAM_FILES},
    {FolderSource::kShellFolder, CSIDL_PROGRAM_FILESX86},
    {FolderSource::kShellFolder, CSIDL_PROGRAM_FILES_COMMON},
    {FolderSource::kShellFolder, CSIDL_PROGRAM_FILES_COMMONX86},
};

bool GetProtectedFolder(const ProtectedFolder& folder, wchar_t* path /* MAX_PATH */) {
  path[0] = L'\0';
  switch (folder.source) {
    case FolderSource::kWindowsFolder: {
      UINT length = GetWindowsDirectoryW(path, MAX_PATH);
      return length > 0 && length < MAX_PATH;
    }
    case FolderSource::kSystemFolder: {
      UINT length = GetSystemDirectoryW(path, MAX_PATH);
      return length > 0 && length < MAX_PATH;
    }
    case FolderSource::kUsersRoot: {
      if (SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) {
        return false;
      }
      wchar_t* lastSeparator = wcsrchr(path, L'\\');
      if (lastSeparator == nullptr) return false;
      *lastSeparator = L'\0';
      return true;
    }
    case FolderSource::kShellFolder:
      return SHGetFolderPathW(nullptr, folder.csidl, nullptr, SHGFP_TYPE_CURRENT, path) == S_OK;
  }
  return false;
}

// Length of the longest path of a file or folder below `folder`, relative to it (the separator
// after `folder` not counted). Returns false when the tree cannot be read.
bool LongestRelativePath(const WideText& folder, size_t prefixLength, size_t* longest) {
  WideText pattern(folder.Get());
  pattern.Append(L"\\*");
  if (pattern.Failed()) return false;
  WIN32_FIND_DATAW entry;
  FindHandle search(FindFirstFileW(pattern.Get(), &entry));
  if (!search.Valid()) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    if (wcscmp(entry.cFileName, L".") == 0 || wcscmp(entry.cFileName, L"..") == 0) continue;
    WideText child(folder.Get());
    child.Append(L"\\");
    child.Append(entry.cFileName);
    if (child.Failed()) return false;
    size_t relative = child.Length() - prefixLength;
    if (relative > *longest) *longest = relative;
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      if (!LongestRelativePath(child, prefixLength, longest)) return false;
    }
  } while (FindNextFileW(search.Get(), &entry));
  return GetLastError() == ERROR_NO_MORE_FILES;
}

}  // namespace

bool ResolveForComparison(const wchar_t* path, wchar_t* out, DWORD capacity) {
  out[0] = L'\0';
  wchar_t full[kComparePathCapacity];
  DWORD fullLength = GetFullPathNameW(path, kComparePathCapacity, full, nullptr);
  if (fullLength == 0 || fullLength >= kComparePathCapacity) return false;
  wchar_t normalized[kComparePathCapacity];
  if (!NormalizeAbsolutePath(full, normalized, kComparePathCapacity)) return false;

  // Expand 8.3 names in the longest part of the path that exists; the rest cannot hold any.
  wchar_t existing[kComparePathCapacity];
  if (!bounded::Copy(existing, normalized)) return false;
  size_t existingLength = wcslen(existing);
  while (true) {
    wchar_t longName[kComparePathCapacity];
    wchar_t probe[kComparePathCapacity];
    // A drive root is probed as "X:\".
    bool fits = bounded::Copy(probe, existing) &&
                (!IsRootPath(existing) || bounded::Append(probe, L"\\"));
    DWORD longLength = fits ? GetLongPathNameW(probe, longName, kComparePathCapacity) : 0;
    if (longLength > 0 && longLength < kComparePathCapacity) {
      wchar_t combined[kComparePathCapacity];
      if (!bounded::Copy(combined, longName) ||
          !bounded::Append(combined, normalized + existingLength)) {
        return false;
      }
      return NormalizeAbsolutePath(combined, out, capacity);
    }
    wchar_t* lastSeparator = wcsrchr(existing, L'\\');
    if (IsRootPath(existing) || lastSeparator == nullptr) break;
    *lastSeparator = L'\0';
    existingLength = static_cast<size_t>(lastSeparator - existing);
  }
  return bounded::Copy(out, capacity, normalized);
}

TargetRefusal CheckTargetPlacement(const wchar_t* target, const wchar_t* payloadFolder) {
  wchar_t resolvedTarget[kComparePathCapacity];
  if (!ResolveForComparison(target, resolvedTarget, kComparePathCapacity)) return kTargetNotAbsolute;
  if (IsRootPath(resolvedTarget)) return kTargetRoot;

  for (const ProtectedFolder& folder : kProtectedFolders) {
    wchar_t path[MAX_PATH];
    wchar_t resolved[kComparePathCapacity];
    if (!GetProtectedFolder(folder, path) || path[0] == L'\0') continue;
    if (!ResolveForComparison(path, resolved, kComparePathCapacity)) continue;
    if (IsSameOrInside(resolved, resolvedTarget)) return kTargetSystemFolder;
  }

  // The payload folder's parent is the current directory, so this covers it and every folder
  // above it as well.
  wchar_t resolvedPayload[kComparePathCapacity];
  if (!ResolveForComparison(payloadFolder, resolvedPayload, kComparePathCapacity)) {
    return kTargetSetupFolder;
  }
  if (IsSameOrInside(resolvedPayload, resolvedTarget) ||
      IsSameOrInside(resolvedTarget, resolvedPayload)) {
    return kTargetSetupFolder;
  }

  // The copy writes every payload entry at `target` + "\" + its relative path.
  size_t longest = 0;
  WideText payload(payloadFolder);
  if (payload.Failed() || !LongestRelativePath(payload, payload.Length() + 1, &longest)) {
    return kTargetPayloadPathTooLong;
  }
  if (wcslen(target) + 1 + longest >= MAX_PATH) return kTargetPayloadPathTooLong;
  return kTargetAccepted;
}

TargetRefusal CheckTargetContent(const wchar_t* target) {
  DWORD attributes = GetFileAttributesW(target);
  if (attributes == INVALID_FILE_ATTRIBUTES) return kTargetAccepted;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return kTargetIsFile;

  wchar_t folder[MAX_PATH] = {};
  if (!bounded::Copy(folder, target)) return kTargetTooLong;
  size_t length = wcslen(folder);
  if (length > 0 && folder[length - 1] != L'\\' && folder[length - 1] != L'/' &&
      !bounded::Append(folder, L"\\")) {
    return kTargetTooLong;
  }
  wchar_t browserPath[MAX_PATH] = {};
  wchar_t pattern[MAX_PATH] = {};
  if (!bounded::Compose(browserPath, MAX_PATH, folder, L"chrome.exe") ||
      !bounded::Compose(pattern, MAX_PATH, folder, L"*")) {
    return kTargetTooLong;
  }
  DWORD browser = GetFileAttributesW(browserPath);
  if (browser != INVALID_FILE_ATTRIBUTES && !(browser & FILE_ATTRIBUTE_DIRECTORY)) {
    return kTargetAccepted;
  }
  WIN32_FIND_DATAW entry;
  FindHandle search(FindFirstFileW(pattern, &entry));
  if (!search.Valid()) return kTargetNotEarlierInstall;
  do {
    if (wcscmp(entry.cFileName, L".") != 0 && wcscmp(entry.cFileName, L"..") != 0) {
      return kTargetNotEarlierInstall;
    }
  } while (FindNextFileW(search.Get(), &entry));
  return kTargetAccepted;
}
