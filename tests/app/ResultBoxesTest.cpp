// The boxes that put a failed run into words, caught in process behind the box seam: the exact
// text, the caption, the icon and buttons, and the owner, for each way a run can fail.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "app/InstallMessages.h"
#include "support/FileSystem.h"
#include "support/MessageBoxRecorder.h"

namespace {

using namespace testing_support;

constexpr UINT kIconBits = MB_ICONMASK;
constexpr UINT kNoIcon = 0;

InstallResult Refused(TargetRefusal refusal, const wchar_t* detail = L"") {
  InstallResult result;
  result.status = InstallStatus::kRefused;
  result.refusal = refusal;
  wcsncpy(result.detail, detail, MAX_PATH - 1);
  return result;
}

InstallResult Failed(InstallStatus status, DWORD error) {
  InstallResult result;
  result.status = status;
  result.win32Error = error;
  return result;
}

InstallResult NoSpace(ULONGLONG needed, ULONGLONG free) {
  InstallResult result;
  result.status = InstallStatus::kNotEnoughSpace;
  result.neededBytes = needed;
  result.freeBytes = free;
  return result;
}

InstallResult Incomplete(const wchar_t* detail) {
  InstallResult result;
  result.status = InstallStatus::kIncomplete;
  wcsncpy(result.detail, detail, MAX_PATH - 1);
  return result;
}

constexpr ULONGLONG kMegabyte = 1024 * 1024;

TEST(ResultBoxesTest, EachFailureShowsItsTextCaptionIconAndOwner) {
  const HWND window = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x20470));
  const std::wstring longFolder = L"C:\\" + std::wstring(297, L'x');
  const struct {
    const char* name;
    InstallResult result;
    std::wstring folder;
    HWND owner;
    const wchar_t* caption;
    std::wstring text;
    UINT icon;
  } cases[] = {
      {"no folder", Refused(kTargetEmpty), L"", window, L"Quorvella Setup",
       L"Quorvella cannot be installed: no install folder was given.\n"
       L"Please choose another folder and try again.",
       MB_ICONERROR},
      {"a drive root", Refused(kTargetRoot), L"D:\\", window, L"Quorvella Setup",
       L"Quorvella cannot be installed into the folder \"D:\\\": it is the root of a drive or "
       L"network share.\nPlease choose another folder and try again.",
       MB_ICONERROR},
      {"a refusal without owner, as unattended", Refused(kTargetIsFile), L"C:\\Q", nullptr,
       L"Quorvella Setup",
       L"Quorvella cannot be installed into the folder \"C:\\Q\": a file of that name exists.\n"
       L"Please choose another folder and try again.",
       MB_ICONERROR},
      {"a refusal that names an entry", Refused(kTargetNotEarlierInstall, L"C:\\Q\\notes.txt"),
       L"C:\\Q", window, L"Quorvella Setup",
       L"Quorvella cannot be installed into the folder \"C:\\Q\": the folder holds files that are "
       L"not an earlier Quorvella install. Setup installs only into a new or empty folder or over "
       L"an earlier Quorvella install.\n"
       L"The entry in question: \"C:\\Q\\notes.txt\".\n"
       L"Please choose another folder and try again.",
       MB_ICONERROR},
      {"a folder too long to show whole", Refused(kTargetTooLong), longFolder, window,
       L"Quorvella Setup",
       L"Quorvella cannot be installed into the folder \"C:\\" + std::wstring(97, L'x') +
           L"...\": the path is too long. It may have at most 243 characters.\n"
           L"Please choose another folder and try again.",
       MB_ICONERROR},
      {"in use", Failed(InstallStatus::kInUse, ERROR_SUCCESS), L"C:\\Q", window,
       L"Quorvella Setup",
       L"Clearing of target directory failed. Quorvella is likely running or a file permission "
       L"issue is occurring.\nCheck Task Manager's Processes tab for instances of chrome.exe, "
       L"close them and try again.",
       kNoIcon},
      {"not enough space", NoSpace(300 * kMegabyte + 1, 120 * kMegabyte + kMegabyte / 2),
       L"E:\\Apps\\Quorvella", window, L"Quorvella Setup",
       L"Quorvella cannot be installed into the folder \"E:\\Apps\\Quorvella\": there is not "
       L"enough free space on its drive. Quorvella needs 301 MB, and 120 MB are free.\n"
       L"Please free some space or choose another folder and try again.",
       MB_ICONERROR},
      {"no payload", Failed(InstallStatus::kPayloadMissing, ERROR_PATH_NOT_FOUND), L"C:\\Q",
       window, L"Error", L"Error. Win32 error code is 3", MB_ICONERROR},
      {"payload not readable", Failed(InstallStatus::kPayloadMissing, ERROR_ACCESS_DENIED),
       L"C:\\Q", window, L"Error", L"Error. Win32 error code is 5", MB_ICONERROR},
      {"access denied to the install folder", Failed(InstallStatus::kWin32Error, ERROR_ACCESS_DENIED),
       L"C:\\Program Files\\Quorvella", window, L"Error",
       L"Error. Win32 error code is 5\nWindows denied setup access to the install folder: run "
       L"setup as administrator, or choose a folder of your own.",
       MB_ICONERROR},
      {"disk full", Failed(InstallStatus::kWin32Error, ERROR_DISK_FULL), L"C:\\Q", nullptr,
       L"Error", L"Error. Win32 error code is 112", MB_ICONERROR},
      {"incomplete copy", Incomplete(L"data\\7\\file19.bin"), L"C:\\Q", window,
       L"Quorvella Setup",
       L"Quorvella could not be installed: the file \"data\\7\\file19.bin\" of the browser did "
       L"not arrive complete. The earlier install was left as it was.\nPlease check the drive "
       L"and try again.",
       MB_ICONERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MessageBoxRecorder recorder;
    ShowFailureMessage(c.owner, c.result, c.folder.c_str());
    ASSERT_EQ(recorder.Boxes().size(), 1u);
    const BoxShown& box = recorder.Boxes()[0];
    EXPECT_EQ(Narrow(box.caption), Narrow(c.caption));
    EXPECT_EQ(Narrow(box.text), Narrow(c.text));
    EXPECT_EQ(box.style & kIconBits, c.icon) << std::hex << "style 0x" << box.style;
    EXPECT_EQ(box.style & MB_TYPEMASK, static_cast<UINT>(MB_OK)) << std::hex << "style 0x" << box.style;
    EXPECT_EQ(box.owner, c.owner);
  }
}

TEST(ResultBoxesTest, ASuccessHasNoFailureBox) {
  MessageBoxRecorder recorder;
  ShowFailureMessage(nullptr, InstallResult(), L"C:\\Q");
  EXPECT_TRUE(recorder.Boxes().empty());
}

}  // namespace
