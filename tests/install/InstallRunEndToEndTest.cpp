// Unattended installs end to end: what the target folder holds afterwards, the message boxes
// the run shows and the exit codes.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "support/Distribution.h"
#include "support/FileSystem.h"
#include "support/SetupProcess.h"

namespace {

using namespace testing_support;

const wchar_t kClearingFailedText[] =
    L"Clearing of target directory failed. Quorvella is likely running or a file permission "
    L"issue is occurring.\nCheck Task Manager's Processes tab for instances of chrome.exe, close "
    L"them and try again.";

constexpr DWORD kUnattendedSucceeded = 1;
constexpr DWORD kUnattendedFailed = 2;

// Every test runs setup from a distribution folder and checks that the run left that folder, its
// current directory, exactly as it was.
class InstallRunTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = FreshTestFolder();
    distribution_ = MakeDistribution(root_ + L"\\dist");
    distributionBefore_ = ListTree(distribution_.folder);
  }
  void TearDown() override {
    EXPECT_EQ(ListTree(distribution_.folder), distributionBefore_)
        << "the current directory of the run changed";
  }

  // An earlier install: a browser folder with a file the new payload does not have.
  std::wstring MakeEarlierInstall(const std::wstring& folder) {
    WriteTextFile(folder + L"\\chrome.exe", "old browser");
    WriteTextFile(folder + L"\\old-only\\profile.dat", "old data");
    return folder;
  }

  SetupOutcome Install(const std::wstring& target, const std::vector<ExpectedBox>& boxes = {},
                       WindowsVersion version = WindowsVersion::kWin10) {
    // In a quoted argument a backslash in front of the closing quote must be doubled.
    std::wstring quoted = target;
    if (!quoted.empty() && quoted.back() == L'\\') quoted += L'\\';
    return RunSetup(L"--silent --no_registry_writes \"--path=" + quoted + L"\"",
                    distribution_.folder, boxes, version);
  }

  std::wstring root_;
  Distribution distribution_;
  std::vector<std::wstring> distributionBefore_;
};

TEST_F(InstallRunTest, InstallsThePayloadDirectlyIntoAMissingFolder) {
  std::wstring target = root_ + L"\\Program Folder \u00e9\\Quorvella";
  SetupOutcome outcome = Install(target);
  EXPECT_EQ(outcome.exitCode, kUnattendedSucceeded);
  EXPECT_EQ(ListTree(target), PayloadTree());
}

TEST_F(InstallRunTest, BothCopyFormsLeaveThePayloadFilesAtTheTop) {
  for (WindowsVersion version : {WindowsVersion::kXp, WindowsVersion::kVista, WindowsVersion::kWin7}) {
    SCOPED_TRACE(static_cast<int>(version));
    std::wstring target = root_ + L"\\target-" + std::to_wstring(static_cast<int>(version));
    EXPECT_EQ(Install(target, {}, version).exitCode, kUnattendedSucceeded);
    EXPECT_EQ(ListTree(target), PayloadTree());
    // Over the earlier install the result is the same.
    EXPECT_EQ(Install(target, {}, version).exitCode, kUnattendedSucceeded);
    EXPECT_EQ(ListTree(target), PayloadTree());
  }
}

TEST_F(InstallRunTest, ReplacesTheContentOfAnEarlierInstallAndUsesAnEmptyFolder) {
  std::wstring earlier = MakeEarlierInstall(root_ + L"\\earlier");
  WriteTextFile(earlier + L"\\old-only\\read-only.dat", "read-only");
  SetFileAttributesW((earlier + L"\\old-only\\read-only.dat").c_str(), FILE_ATTRIBUTE_READONLY);
  WriteTextFile(earlier + L"\\hidden.dat", "hidden");
  SetFileAttributesW((earlier + L"\\hidden.dat").c_str(), FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(Install(earlier).exitCode, kUnattendedSucceeded);
  EXPECT_EQ(ListTree(earlier), PayloadTree()) << "old-only files must be gone";

  std::wstring empty = root_ + L"\\empty";
  CreateFolders(empty);
  EXPECT_EQ(Install(empty + L"\\").exitCode, kUnattendedSucceeded);
  EXPECT_EQ(ListTree(empty), PayloadTree());
}

// A file in use, as by a running browser, stops the clearing before anything is deleted: the
// earlier install stays whole, and once the file is closed the same install goes through.
TEST_F(InstallRunTest, AFileHeldOpenStopsTheClearingWithItsMessage) {
  std::wstring earlier = MakeEarlierInstall(root_ + L"\\earlier");
  WriteTextFile(earlier + L"\\zz-last\\state.dat", "sorts after the browser");
  std::vector<std::wstring> before = ListTree(earlier);
  for (const wchar_t* lockedName : {L"\\old-only\\profile.dat", L"\\zz-last\\state.dat"}) {
    std::wstring locked = earlier + lockedName;
    SCOPED_TRACE(Narrow(locked));
    HANDLE file = CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    SetupOutcome outcome = Install(earlier, {{kSetupCaption, kClearingFailedText, L""}});
    CloseHandle(file);
    EXPECT_EQ(outcome.exitCode, kUnattendedFailed);
    EXPECT_EQ(ListTree(earlier), before) << "nothing may be deleted or copied";
  }
  EXPECT_EQ(Install(earlier).exitCode, kUnattendedSucceeded);
  EXPECT_EQ(ListTree(earlier), PayloadTree());
}

TEST_F(InstallRunTest, WithoutAPayloadTheEarlierInstallStaysWhole) {
  std::wstring earlier = MakeEarlierInstall(root_ + L"\\earlier");
  std::vector<std::wstring> before = ListTree(earlier);
  std::wstring elsewhere = root_ + L"\\no-payload-here";
  CreateFolders(elsewhere);
  // A "Quorvella" folder without chrome.exe is no payload either.
  std::wstring hollow = root_ + L"\\hollow";
  WriteTextFile(hollow + L"\\Quorvella\\readme.txt", "not a browser");
  const struct {
    std::wstring directory;
    const wchar_t* text;
  } cases[] = {
      {elsewhere, L"Error. Win32 error code is 2"},
      {hollow, L"Error. Win32 error code is 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.directory));
    SetupOutcome outcome = RunSetup(L"--silent \"--path=" + earlier + L"\"", c.directory,
                                    {{L"Error", c.text, L"error"}});
    EXPECT_EQ(outcome.exitCode, kUnattendedFailed);
    EXPECT_EQ(ListTree(earlier), before);
    EXPECT_EQ(ListTree(elsewhere).size(), 0u);
  }
}

std::wstring KnownFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

std::wstring ShortName(const std::wstring& path) {
  wchar_t shortPath[MAX_PATH] = {};
  GetShortPathNameW(path.c_str(), shortPath, MAX_PATH);
  return shortPath;
}

TEST_F(InstallRunTest, RefusedFoldersLeaveEveryFileInPlace) {
  std::wstring windows = KnownFolder(CSIDL_WINDOWS);
  std::wstring programFiles = KnownFolder(CSIDL_PROGRAM_FILES);
  std::wstring profile = KnownFolder(CSIDL_PROFILE);
  ASSERT_NE(ShortName(programFiles), programFiles) << "the prefix has no 8.3 names";
  std::wstring userFiles = root_ + L"\\My Documents";
  WriteTextFile(userFiles + L"\\thesis.doc", "years of work");
  std::wstring aFile = root_ + L"\\a-file";
  WriteTextFile(aFile, "a file, not a folder");
  std::wstring deepTarget = root_ + L"\\" + std::wstring(243 - root_.size() - 1, L'd');

  const struct {
    std::wstring target;
    const wchar_t* reason;
  } cases[] = {
      {L"relative\\Quorvella", L"is not a full path"},
      {L"\\Quorvella", L"is not a full path"},
      {L"C:Quorvella", L"is not a full path"},
      {root_ + L"\\Quor*", L"characters that a Windows path cannot hold"},
      {root_ + L"\\a|b", L"characters that a Windows path cannot hold"},
      {L"C:\\", L"root of a drive"},
      {L"D:\\", L"root of a drive"},
      {root_ + L"\\..\\..", L"root of a drive"},
      {windows, L"Windows, Program Files, user profile or personal folder"},
      {root_ + L"\\..\\..\\Windows\\", L"Windows, Program Files, user profile or personal folder"},
      {windows + L"\\system32", L"Windows, Program Files, user profile or personal folder"},
      {programFiles, L"Windows, Program Files, user profile or personal folder"},
      {ShortName(programFiles), L"Windows, Program Files, user profile or personal folder"},
      {profile, L"Windows, Program Files, user profile or personal folder"},
      {profile.substr(0, profile.find_last_of(L'\\')), L"Windows, Program Files, user profile or personal folder"},
      {distribution_.folder, L"the folder setup runs from"},
      {distribution_.payload, L"the folder setup runs from"},
      {distribution_.payload + L"\\132.0.6834.226", L"the folder setup runs from"},
      {root_, L"the folder setup runs from"},
      {root_ + L"\\" + std::wstring(300, L'x'), L"too long"},
      {deepTarget, L"paths longer than Windows allows"},
      {userFiles, L"not an earlier Quorvella install"},
      {aFile, L"a file of that name exists"},
  };
  std::vector<std::wstring> before = ListTree(root_);
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.target));
    std::wstring shown = c.target.size() > 243 ? c.target.substr(0, 100) + L"..." : c.target;
    SetupOutcome outcome =
        Install(c.target, {{kSetupCaption, L"Quorvella cannot be installed into the folder \"" + shown,
                            L"error", IDOK, true},
                           });
    EXPECT_EQ(outcome.exitCode, kUnattendedFailed);
    EXPECT_EQ(ListTree(root_), before);
  }
  // The same runs again, now checking the reason each box gives.
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.target));
    Install(c.target, {{kSetupCaption, c.reason, L"error", IDOK, true}});
  }
  EXPECT_TRUE(IsFile(windows + L"\\system32\\kernel32.dll"));
  EXPECT_TRUE(IsDirectory(programFiles));
}

}  // namespace
