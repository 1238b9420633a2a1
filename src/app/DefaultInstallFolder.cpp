#include "app/DefaultInstallFolder.h"

#include <knownfolders.h>
#include <shlobj.h>

#include "common/BoundedString.h"
#include "common/SystemLibraries.h"

namespace {

// The first Windows whose setup programs run without elevation unless they ask for it.
constexpr DWORD kWindowsVistaMajorVersion = 6;

const wchar_t kQuorvellaSuffix[] = L"\\Quorvella";

// The shell folder `csidl` in `buffer`, which is left empty when it cannot be had.
bool GetShellFolder(int csidl, wchar_t* buffer) {
  buffer[0] = L'\0';
  if (loaded::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer) == S_OK &&
      buffer[0] != L'\0') {
    return true;
  }
  buffer[0] = L'\0';
  return false;
}

// The folder of the current user's own programs: the known folder for them where Windows has
// it (Windows 7 on; it need not exist yet), else what Windows makes it by default, the local
// application data folder followed by "\Programs".
bool GetUserProgramsFolder(wchar_t* buffer, size_t capacity) {
  PWSTR known = nullptr;
  HRESULT found = loaded::SHGetKnownFolderPath != nullptr
                      ? loaded::SHGetKnownFolderPath(FOLDERID_UserProgramFiles,
                                                     KF_FLAG_DONT_VERIFY, nullptr, &known)
                      : E_NOTIMPL;
  bool copied = SUCCEEDED(found) && known != nullptr && known[0] != L'\0' &&
                bounded::Copy(buffer, capacity, known);
  // The buffer is the caller's to free whether the call succeeded or not.
  if (known != nullptr) loaded::CoTaskMemFree(known);
  if (copied) return true;
  return GetShellFolder(CSIDL_LOCAL_APPDATA, buffer) &&
         bounded::Append(buffer, capacity, L"\\Programs");
}

// "\Quorvella" after the folder in `buffer`; `buffer` is emptied when it does not fit.
bool AppendQuorvella(bool folderFound, wchar_t* buffer, size_t capacity) {
  if (folderFound && bounded::Append(buffer, capacity, kQuorvellaSuffix)) return true;
  buffer[0] = L'\0';
  return false;
}

}  // namespace

bool BuildDefaultInstallFolder(wchar_t* buffer, size_t capacity) {
  if (capacity < MAX_PATH) return false;
  return AppendQuorvella(GetShellFolder(CSIDL_PROGRAM_FILES, buffer), buffer, capacity);
}

bool BuildProposedInstallFolder(bool perUser, DWORD osMajorVersion, wchar_t* buffer,
                                size_t capacity) {
  if (!perUser || osMajorVersion < kWindowsVistaMajorVersion) {
    return BuildDefaultInstallFolder(buffer, capacity);
  }
  if (capacity < MAX_PATH) return false;
  return AppendQuorvella(GetUserProgramsFolder(buffer, capacity), buffer, capacity);
}
