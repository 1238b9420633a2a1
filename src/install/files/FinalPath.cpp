#include "install/files/FinalPath.h"

#include "common/BoundedString.h"
#include "common/Handles.h"
#include "install/checks/TargetPathRules.h"

namespace {

using FinalPathFunction = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);

// GetFinalPathNameByHandleW exists from Windows Vista on; an import of it would stop the program
// from starting on Windows XP, so it is looked up at run time. kernel32 is always loaded.
FinalPathFunction FinalPathNameByHandle() {
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return nullptr;
  return reinterpret_cast<FinalPathFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(kernel, "GetFinalPathNameByHandleW")));
}

bool StartsWith(const wchar_t* text, const wchar_t* prefix) {
  for (; *prefix != L'\0'; ++text, ++prefix) {
    if (*text != *prefix) return false;
  }
  return true;
}

}  // namespace

HANDLE OpenToQuery(const wchar_t* path) {
  return CreateFileW(path, FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool FinalPathsAvailable() { return FinalPathNameByHandle() != nullptr; }

bool FinalPathOf(HANDLE handle, wchar_t* out, size_t capacity) {
  out[0] = L'\0';
  FinalPathFunction finalPathName = FinalPathNameByHandle();
  if (finalPathName == nullptr) return false;
  wchar_t raw[kFinalPathCapacity];
  DWORD length = finalPathName(handle, raw, kFinalPathCapacity, FILE_NAME_NORMALIZED);
  if (length == 0 || length >= kFinalPathCapacity) return false;
  // "\\?\C:\..." and "\\?\UNC\server\share\..." are the drive and share forms of the rules.
  const wchar_t* path = raw;
  wchar_t share[kFinalPathCapacity];
  if (StartsWith(raw, L"\\\\?\\UNC\\")) {
    if (!bounded::Copy(share, kFinalPathCapacity, L"\\\\") ||
        !bounded::Append(share, kFinalPathCapacity, raw + 8)) {
      return false;
    }
    path = share;
  } else if (StartsWith(raw, L"\\\\?\\") && raw[4] != L'\0' && raw[5] == L':') {
    path = raw + 4;
  }
  if (NormalizeAbsolutePath(path, out, capacity)) return true;
  // A place outside every drive and share keeps the form Windows gave it.
  return bounded::Copy(out, capacity, raw);
}

bool IndexOf(HANDLE handle, FileIndex* index) {
  // NtQueryInformationFile's FileInternalInformation gives the index alone, without the volume
  // query GetFileInformationByHandle makes; it exists on every Windows NT.
  struct IoStatus {
    LONG_PTR status;
    ULONG_PTR information;
  };
  using QueryInformationFile = LONG(WINAPI*)(HANDLE, IoStatus*, void*, ULONG, int);
  constexpr int kFileInternalInformation = 6;
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  QueryInformationFile query =
      ntdll == nullptr ? nullptr
                       : reinterpret_cast<QueryInformationFile>(reinterpret_cast<void (*)()>(
                             GetProcAddress(ntdll, "NtQueryInformationFile")));
  LARGE_INTEGER internal;
  IoStatus status;
  if (query != nullptr &&
      query(handle, &status, &internal, sizeof internal, kFileInternalInformation) >= 0) {
    *index = static_cast<FileIndex>(internal.QuadPart);
    return *index != 0;
  }
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle, &information)) return false;
  *index = (static_cast<FileIndex>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  return *index != 0;
}

bool SameVolume(const wchar_t* a, const wchar_t* b) {
  DWORD serials[2] = {};
  const wchar_t* paths[2] = {a, b};
  for (int i = 0; i < 2; ++i) {
    KernelHandle opened(OpenToQuery(paths[i]));
    BY_HANDLE_FILE_INFORMATION information;
    if (!opened.Valid() || !GetFileInformationByHandle(opened.Get(), &information)) return false;
    serials[i] = information.dwVolumeSerialNumber;
  }
  return serials[0] == serials[1];
}

bool OpenablePrefix(const wchar_t* path, size_t length, wchar_t* out, size_t capacity,
                    bool* isRoot) {
  if (length + 2 > capacity) return false;
  for (size_t i = 0; i < length; ++i) out[i] = path[i];
  out[length] = L'\0';
  bool root = IsRootPath(out);
  if (isRoot != nullptr) *isRoot = root;
  if (root && length > 0 && out[length - 1] != L'\\') {
    out[length] = L'\\';
    out[length + 1] = L'\0';
  }
  return true;
}

bool ResolveFinalPath(const wchar_t* path, wchar_t* out, size_t capacity) {
  out[0] = L'\0';
  wchar_t full[kFinalPathCapacity];
  DWORD fullLength = GetFullPathNameW(path, kFinalPathCapacity, full, nullptr);
  if (fullLength == 0 || fullLength >= kFinalPathCapacity) return false;
  wchar_t normalized[kFinalPathCapacity];
  if (!NormalizeAbsolutePath(full, normalized, kFinalPathCapacity)) return false;

  // From the whole path up to its root, the first part that opens gives the final path.
  size_t length = wcslen(normalized);
  while (true) {
    wchar_t part[kFinalPathCapacity];
    bool isRoot = false;
    if (!OpenablePrefix(normalized, length, part, kFinalPathCapacity, &isRoot)) return false;
    KernelHandle opened(OpenToQuery(part));
    if (opened.Valid() && FinalPathOf(opened.Get(), out, capacity)) {
      return bounded::Append(out, capacity, normalized + length);
    }
    if (isRoot) break;
    length = ParentLength(normalized, length);
    if (length == 0) break;
  }
  return bounded::Copy(out, capacity, normalized);
}

bool LiesAt(HANDLE handle, const wchar_t* path) {
  if (!FinalPathsAvailable()) return true;
  const wchar_t* name = wcsrchr(path, L'\\');
  wchar_t folder[kFinalPathCapacity];
  wchar_t expected[kFinalPathCapacity];
  wchar_t finalPath[kFinalPathCapacity];
  return name != nullptr &&
         OpenablePrefix(path, static_cast<size_t>(name - path), folder, kFinalPathCapacity) &&
         ResolveFinalPath(folder, expected, kFinalPathCapacity) &&
         bounded::Append(expected, kFinalPathCapacity, name) &&
         FinalPathOf(handle, finalPath, kFinalPathCapacity) && SamePath(finalPath, expected);
}

bool SamePath(const wchar_t* a, const wchar_t* b) {
  return wcslen(a) == wcslen(b) && IsSameOrInside(a, b);
}
