#include "support/ScopedDrives.h"

#include <windows.h>

#include <cwctype>

#include <gtest/gtest.h>

#include "support/FileSystem.h"
#include "support/UnixShell.h"

namespace testing_support {

namespace {

std::string Environment(const wchar_t* name) {
  wchar_t value[MAX_PATH] = {};
  DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
  EXPECT_TRUE(length > 0 && length < MAX_PATH) << Narrow(name) << " is not set";
  return Narrow(value);
}

// "$WINEPREFIX/dosdevices/q:" for drive Q, refusing the letters the prefix itself uses.
std::string DriveLink(wchar_t letter) {
  wchar_t lower = static_cast<wchar_t>(towlower(letter));
  EXPECT_TRUE(lower >= L'e' && lower <= L'z' && lower != L't')
      << "drive " << static_cast<char>(letter) << ": belongs to the prefix";
  return Environment(L"WINEPREFIX") + "/dosdevices/" + static_cast<char>(lower) + ":";
}

std::wstring RootOf(wchar_t letter) {
  return std::wstring(1, static_cast<wchar_t>(towupper(letter))) + L":";
}

// The name Windows gives the folder at `path` by its handle ("\\?\X:\..."), or "" when it cannot
// be opened.
std::wstring FinalName(const std::wstring& path) {
  HANDLE opened = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  wchar_t named[MAX_PATH] = {};
  if (opened != INVALID_HANDLE_VALUE) {
    DWORD length = GetFinalPathNameByHandleW(opened, named, MAX_PATH, FILE_NAME_NORMALIZED);
    if (length >= MAX_PATH) named[0] = L'\0';
    CloseHandle(opened);
  }
  return named;
}

// Whether the final name of `path` starts with drive `letter`'s root.
bool NamedByLetter(const std::wstring& path, wchar_t letter) {
  const std::wstring root = L"\\\\?\\" + RootOf(letter) + L"\\";
  return _wcsnicmp(FinalName(path).c_str(), root.c_str(), root.size()) == 0;
}

// Wine reads the drives by which it names final paths at most once a second: for a moment after
// a drive is mapped, a folder on it may be named "\\?\unix\..." or by the drive that held it
// before, and a moment later by its letter, which makes one folder look like two. After a drive
// goes, the folder it mapped is still named by its letter for that moment, and a folder holding
// it looks like a drive's root. Waits (up to 3 s) until `path` is named by `letter`, or no longer.
bool WaitUntilNamedByLetter(const std::wstring& path, wchar_t letter, bool named) {
  for (int attempt = 0; attempt < 60; ++attempt) {
    if (NamedByLetter(path, letter) == named) return true;
    Sleep(50);
  }
  return false;
}

}  // namespace

std::string WhyNoTmpfsDrives() {
  static const std::string why = [] {
    if (RunUnixCommand("test \"$(id -u)\" -eq 0") == 0) return std::string();
    wchar_t user[256] = {};
    DWORD size = 256;
    return "mounting a tmpfs drive needs root; these tests run as " +
           (GetUserNameW(user, &size) ? Narrow(user) : std::string("another user"));
  }();
  return why;
}

ScopedTmpfsDrive::ScopedTmpfsDrive(wchar_t letter, const std::string& options)
    : letter_(letter),
      mountPoint_(Environment(L"QUORVELLA_WINE_ROOT") + "/mounts/" +
                  static_cast<char>(towlower(letter))),
      link_(DriveLink(letter)) {
  std::string mountPoint = ShellQuoted(mountPoint_);
  // A mount left by a test that was killed is taken down first.
  int status = RunUnixCommand("mkdir -p " + mountPoint + " && { ! mountpoint -q " + mountPoint +
                              " || umount -l " + mountPoint + "; } && mount -t tmpfs -o " +
                              ShellQuoted(options) + " tmpfs " + mountPoint + " && ln -sfn " +
                              mountPoint + " " + ShellQuoted(link_));
  EXPECT_EQ(status, 0) << "cannot mount a tmpfs with " << options << " as "
                       << Narrow(Root());
  ready_ = status == 0 && IsDirectory(Root() + L"\\");
  EXPECT_TRUE(ready_) << Narrow(Root()) << " is not a drive";
  if (ready_) {
    ready_ = WaitUntilNamedByLetter(Root() + L"\\", letter_, true);
    EXPECT_TRUE(ready_) << "Wine does not name " << Narrow(Root()) << " by its letter";
  }
}

ScopedTmpfsDrive::~ScopedTmpfsDrive() {
  std::string mountPoint = ShellQuoted(mountPoint_);
  EXPECT_EQ(RunUnixCommand("rm -f " + ShellQuoted(link_) + "; ! mountpoint -q " + mountPoint +
                           " || umount -l " + mountPoint),
            0)
      << "cannot unmount " << mountPoint_;
}

std::wstring ScopedTmpfsDrive::Root() const { return RootOf(letter_); }

bool ScopedTmpfsDrive::SetReadOnly(bool readOnly) {
  return RunUnixCommand(std::string("mount -o remount,") + (readOnly ? "ro " : "rw ") +
                        ShellQuoted(mountPoint_)) == 0;
}

ScopedDriveAlias::ScopedDriveAlias(wchar_t letter, const std::wstring& folder)
    : letter_(letter), folder_(folder), link_(DriveLink(letter)) {
  ready_ = RunUnixCommand("ln -sfn " + ShellQuoted(HostPath(folder)) + " " + ShellQuoted(link_)) == 0 &&
           IsDirectory(Root() + L"\\");
  EXPECT_TRUE(ready_) << "cannot map " << Narrow(Root()) << " to " << Narrow(folder);
  if (ready_) {
    ready_ = WaitUntilNamedByLetter(folder_, letter_, true);
    EXPECT_TRUE(ready_) << "Wine does not name " << Narrow(folder) << " by " << Narrow(Root());
  }
}

ScopedDriveAlias::~ScopedDriveAlias() {
  EXPECT_EQ(RunUnixCommand("rm -f " + ShellQuoted(link_)), 0) << link_;
  EXPECT_TRUE(WaitUntilNamedByLetter(folder_, letter_, false))
      << "Wine still names " << Narrow(folder_) << " by " << Narrow(Root());
}

std::wstring ScopedDriveAlias::Root() const { return RootOf(letter_); }

}  // namespace testing_support
