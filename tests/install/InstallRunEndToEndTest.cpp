// Unattended installs end to end: what the target folder holds afterwards, the message boxes
// the run shows and the exit codes.
#include <windows.h>
#include <shlobj.h>

#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/Distribution.h"
#include "support/FileSystem.h"
#include "support/InstallRecord.h"
#include "support/SetupProcess.h"
#include "support/UnixShell.h"
#include "support/UnattendedExitCodes.h"

namespace {

using namespace testing_support;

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

  // An earlier install whose payload had entries the new one has not: its record names them.
  std::wstring MakeEarlierInstall(const std::wstring& folder) {
    WriteTextFile(folder + L"\\chrome.exe", "old browser");
    WriteTextFile(folder + L"\\old-only\\profile.dat", "old data");
    WriteTextFile(folder + L"\\zz-last\\state.dat", "sorts after the browser");
    WriteInstallRecord(folder, {L"chrome.exe", L"old-only", L"zz-last"});
    return folder;
  }

  SetupOutcome Install(const std::wstring& target, const std::vector<ExpectedBox>& boxes = {},
                       WindowsVersion version = WindowsVersion::kWin10) {
    return RunUnattendedInstall(target, distribution_.folder, boxes, version);
  }

  std::wstring root_;
  Distribution distribution_;
  std::vector<std::wstring> distributionBefore_;
};

TEST_F(InstallRunTest, InstallsThePayloadDirectlyIntoAMissingFolder) {
  std::wstring target = root_ + L"\\Program Folder \u00e9\\Quorvella";
  SetupOutcome outcome = Install(target);
  EXPECT_EQ(outcome.exitCode, kExitSucceeded);
  EXPECT_EQ(ListTree(target), InstalledTree());
}

TEST_F(InstallRunTest, BothCopyFormsLeaveThePayloadFilesAtTheTop) {
  for (WindowsVersion version : {WindowsVersion::kXp, WindowsVersion::kVista, WindowsVersion::kWin7}) {
    SCOPED_TRACE(static_cast<int>(version));
    std::wstring target = root_ + L"\\target-" + std::to_wstring(static_cast<int>(version));
    EXPECT_EQ(Install(target, {}, version).exitCode, kExitSucceeded);
    EXPECT_EQ(ListTree(target), InstalledTree());
    // Over the earlier install the result is the same.
    EXPECT_EQ(Install(target, {}, version).exitCode, kExitSucceeded);
    EXPECT_EQ(ListTree(target), InstalledTree());
  }
}

// What the earlier payload installed goes, read-only files included; what the user put there
// stays as it was.
TEST_F(InstallRunTest, ReplacesWhatAnEarlierInstallInstalledKeepsTheUsersFilesAndUsesAnEmptyFolder) {
  std::wstring earlier = MakeEarlierInstall(root_ + L"\\earlier");
  WriteTextFile(earlier + L"\\old-only\\read-only.dat", "read-only");
  SetFileAttributesW((earlier + L"\\old-only\\read-only.dat").c_str(), FILE_ATTRIBUTE_READONLY);
  std::wstring users = earlier + L"\\hidden.dat";
  WriteTextFile(users, "the user's hidden file");
  SetFileAttributesW(users.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
  DWORD usersAttributes = GetFileAttributesW(users.c_str());
  EXPECT_EQ(Install(earlier).exitCode, kExitSucceeded);
  EXPECT_EQ(ListTree(earlier), With(InstalledTree(), {L"hidden.dat"}))
      << "old-only files must be gone";
  EXPECT_EQ(ReadTextFile(users), "the user's hidden file");
  EXPECT_EQ(GetFileAttributesW(users.c_str()), usersAttributes);
  EXPECT_EQ(RecordedNames(earlier), PayloadTopLevelNames());

  std::wstring empty = root_ + L"\\empty";
  CreateFolders(empty);
  EXPECT_EQ(Install(empty + L"\\").exitCode, kExitSucceeded);
  EXPECT_EQ(ListTree(empty), InstalledTree());
  EXPECT_EQ(TopLevelNames(root_), (std::vector<std::wstring>{L"dist\\", L"earlier\\", L"empty\\"}))
      << "left beside the install folders";
}

// Files of the earlier install that the user gave a second name outside the install folder
// (hard links), read-only and hidden: the upgrade deletes the install's names only. The other
// names keep the content and the attributes the user gave them, which belong to the file.
TEST_F(InstallRunTest, AnEarlierFileWithASecondNameOutsideKeepsItsContentAndAttributesThere) {
  std::wstring earlier = MakeEarlierInstall(root_ + L"\\earlier");
  std::wstring documents = root_ + L"\\Documents";
  CreateFolders(documents);
  const struct {
    const wchar_t* installed;  // replaced by the payload's, or deleted with its folder
    const wchar_t* outside;
    DWORD attributes;
  } links[] = {
      {L"\\chrome.exe", L"\\browser.exe", FILE_ATTRIBUTE_READONLY},
      {L"\\old-only\\profile.dat", L"\\profile.dat",
       FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN},
  };
  std::vector<DWORD> attributesBefore;
  for (const auto& link : links) {
    std::wstring outside = documents + link.outside;
    ASSERT_TRUE(CreateHardLinkW(outside.c_str(), (earlier + link.installed).c_str(), nullptr))
        << Narrow(outside) << " error " << GetLastError();
    ASSERT_TRUE(SetFileAttributesW(outside.c_str(), link.attributes)) << Narrow(outside);
    attributesBefore.push_back(GetFileAttributesW(outside.c_str()));
    ASSERT_TRUE(attributesBefore.back() & FILE_ATTRIBUTE_READONLY) << Narrow(outside);
  }
  std::vector<std::wstring> documentsBefore = ListTreeWithContents(documents);

  EXPECT_EQ(Install(earlier).exitCode, kExitSucceeded);
  EXPECT_EQ(ListTree(earlier), InstalledTree());
  EXPECT_EQ(ListTreeWithContents(documents), documentsBefore) << "the other names' content";
  for (size_t i = 0; i < std::size(links); ++i) {
    std::wstring outside = documents + links[i].outside;
    EXPECT_EQ(GetFileAttributesW(outside.c_str()), attributesBefore[i]) << Narrow(outside);
  }
}

// The marker of an ended run, made read-only, hidden or system since: the next run completes
// what the ended one left and the install, and leaves no marker.
TEST_F(InstallRunTest, AMarkerLeftWithAnyAttributesIsClearedByTheNextRun) {
  const DWORD attributeSets[] = {
      FILE_ATTRIBUTE_READONLY,
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
      FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
  };
  std::vector<std::wstring> expectedBeside = {L"dist\\"};
  int index = 0;
  for (DWORD attributes : attributeSets) {
    SCOPED_TRACE(attributes);
    // Ended in its swap: the earlier install set aside, the complete new one beside it.
    std::wstring target = root_ + L"\\Q" + std::to_wstring(++index);
    std::wstring marker = target + L".~setup";
    MakeEarlierInstall(target + L".~old");
    WriteTextFile(target + L".~old\\notes.txt", "the user's notes");
    ASSERT_EQ(RunUnixCommand("cp -a " + ShellQuoted(HostPath(distribution_.payload)) + " " +
                             ShellQuoted(HostPath(target + L".~new"))),
              0);
    WriteInstallRecord(target + L".~new", PayloadTopLevelNames());
    WriteTextFile(marker,
                  "Quorvella Setup is at work here. Setup removes this file when it ends.\r\n"
                  "Entries of the earlier install:\r\nchrome.exe\r\nold-only\r\nzz-last\r\n");
    ASSERT_TRUE(SetFileAttributesW(marker.c_str(), attributes));

    EXPECT_EQ(Install(target).exitCode, kExitSucceeded);
    EXPECT_EQ(ListTree(target), With(InstalledTree(), {L"notes.txt"}));
    EXPECT_EQ(ReadTextFile(target + L"\\notes.txt"), "the user's notes");
    expectedBeside.push_back(L"Q" + std::to_wstring(index) + L"\\");
    EXPECT_EQ(TopLevelNames(root_), expectedBeside) << "left beside the install folder";
  }
}

// A file in use, as by a running browser, stops the run before anything changes: the earlier
// install stays whole, and once the file is closed the same install goes through.
TEST_F(InstallRunTest, AFileHeldOpenStopsTheClearingWithItsMessage) {
  std::wstring earlier = MakeEarlierInstall(root_ + L"\\earlier");
  std::vector<std::wstring> before = ListTreeWithContents(earlier);
  for (const wchar_t* lockedName : {L"\\old-only\\profile.dat", L"\\zz-last\\state.dat"}) {
    std::wstring locked = earlier + lockedName;
    SCOPED_TRACE(Narrow(locked));
    HANDLE file = CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    SetupOutcome outcome = Install(earlier, {ClearingFailedBox(locked)});
    CloseHandle(file);
    EXPECT_EQ(outcome.exitCode, kExitInUse);
    EXPECT_EQ(ListTreeWithContents(earlier), before) << "nothing may be deleted or copied";
    EXPECT_EQ(TopLevelNames(root_), (std::vector<std::wstring>{L"dist\\", L"earlier\\"}));
  }
  EXPECT_EQ(Install(earlier).exitCode, kExitSucceeded);
  EXPECT_EQ(ListTree(earlier), InstalledTree());
}

TEST_F(InstallRunTest, WithoutAPayloadTheEarlierInstallStaysWhole) {
  std::wstring earlier = MakeEarlierInstall(root_ + L"\\earlier");
  std::vector<std::wstring> before = ListTreeWithContents(earlier);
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
                                    {{L"Error", c.text}});
    EXPECT_EQ(outcome.exitCode, kExitPayloadMissing);
    EXPECT_EQ(ListTreeWithContents(earlier), before);
    EXPECT_EQ(ListTree(elsewhere).size(), 0u);
  }
}

// A payload that holds a link to a folder (another place, or the payload itself): the copy
// would take in what the link leads to, never counted nor checked. The run is refused before
// anything changes, naming the link.
TEST_F(InstallRunTest, APayloadHoldingALinkIsRefusedAndTheEarlierInstallStaysWhole) {
  std::wstring earlier = MakeEarlierInstall(root_ + L"\\earlier");
  std::vector<std::wstring> before = ListTreeWithContents(earlier);
  WriteTextFile(root_ + L"\\outside\\notes.txt", "the user's notes");
  FolderSnapshot outside(root_ + L"\\outside");
  Distribution linked = MakeDistribution(root_ + L"\\linked");
  const struct {
    std::wstring link;
    std::wstring pointsTo;
  } cases[] = {
      {linked.payload + L"\\data", root_ + L"\\outside"},
      {linked.payload + L"\\132.0.6834.226\\loop", linked.payload},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.link));
    ScopedLink link(c.link, c.pointsTo);
    SetupOutcome outcome = RunSetup(
        L"--silent \"--path=" + earlier + L"\"", linked.folder,
        {{L"Error", L"Error. Win32 error code is 1920\nThe payload folder holds a link to another "
                    L"place, which setup does not follow: \"" + c.link + L"\"."}});
    EXPECT_EQ(outcome.exitCode, kExitPayloadMissing);
    EXPECT_EQ(ListTreeWithContents(earlier), before);
    EXPECT_EQ(TopLevelNames(root_),
              (std::vector<std::wstring>{L"dist\\", L"earlier\\", L"linked\\", L"outside\\"}));
  }
  outside.ExpectUnchanged("the folder a link of the payload leads to");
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
  // A tools folder that happens to hold some chrome.exe, with no record and no Uninstall entry.
  std::wstring tools = root_ + L"\\Tools";
  WriteTextFile(tools + L"\\chrome.exe", "a portable browser");
  WriteTextFile(tools + L"\\putty.exe", "another tool");
  std::wstring aFile = root_ + L"\\a-file";
  WriteTextFile(aFile, "a file, not a folder");
  std::wstring underFile =
      L"a part of its path is a file, not a folder.\nThe entry in question: \"" + aFile + L"\"";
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
      {tools, L"not an earlier Quorvella install"},
      {aFile, L"a file of that name exists"},
      {aFile + L"\\Quorvella\\x", underFile.c_str()},
  };
  std::vector<std::wstring> before = ListTreeWithContents(root_);
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.target));
    std::wstring shown = c.target.size() > 243 ? c.target.substr(0, 100) + L"..." : c.target;
    SetupOutcome outcome =
        Install(c.target, {{kSetupCaption, L"Quorvella cannot be installed into the folder \"" + shown,
                            IDOK, true, c.reason}});
    EXPECT_EQ(outcome.exitCode, kExitRefused);
    EXPECT_EQ(ListTreeWithContents(root_), before);
  }
  EXPECT_TRUE(IsFile(windows + L"\\system32\\kernel32.dll"));
  EXPECT_TRUE(IsDirectory(programFiles));
}

}  // namespace
