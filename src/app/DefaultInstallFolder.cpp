#include "app/DefaultInstallFolder.h"

#include <shlobj.h>

#include "common/BoundedString.h"
#include "common/SystemLibraries.h"

namespace {

// The first Windows whose setup programs run without elevation unless they ask for it.
constexpr DWORD kWindowsVistaMajorVersion = 6;

// The shell folder `csidl` followed by "\Quorvella".
bool BuildQuorvellaFolder(int csidl, wchar_t* buffer, size_t capacity) {
  if (capacity < MAX_PATH) return false;
  buffer[0] = L'\0';
  if (loaded::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer) != S_OK ||
      buffer[0] == L'\0' || !bounded::Append(buffer, capacity, L"\\Quorvella")) {
    buffer[0] = L'\0';
    return false;
  }
  return true;
}

}  // namespace

bool BuildDefaultInstallFolder(wchar_t* buffer, size_t capacity) {
  return BuildQuorvellaFolder(CSIDL_PROGRAM_FILES, buffer, capacity);
}

bool BuildProposedInstallFolder(bool perUser, DWORD osMajorVersion, wchar_t* buffer,
                                size_t capacity) {
  if (perUser && osMajorVersion >= kWindowsVistaMajorVersion) {
    return BuildQuorvellaFolder(CSIDL_LOCAL_APPDATA, buffer, capacity);
  }
  return BuildDefaultInstallFolder(buffer, capacity);
}
