// Folders setup must not install into, given end to end: an earlier install holding links out of
// it, a folder that is a link, the distribution reached through another drive letter or a link,
// the user's personal folders, and folder texts that name something other than they seem to.
// Each is refused with the refusal box and changes nothing, inside or outside the folder.
#include <windows.h>
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/Distribution.h"
#include "support/FileSystem.h"
#include "support/InstallRecord.h"
#include "support/ScopedDrives.h"
#include "support/SetupProcess.h"
#include "support/UnattendedExitCodes.h"
#include "support/UnixShell.h"

namespace {

using namespace testing_support;

const wchar_t kSetupFolderReason[] = L"it is the folder setup runs from";
const wchar_t kLinkReason[] = L"it is a link to another folder";
const wchar_t kProtectedFolderReason[] =
    L"it is a Windows, Program Files, user profile or personal folder";

class FolderPlacementTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = FreshTestFolder();
    distribution_ = MakeDistribution(root_ + L"\\dist");
  }

  // Runs setup for `target`, expecting `box` and the refusal's exit code; the whole test folder
  // (the distribution, which is the run's current directory, with it) stays as it was.
  void ExpectRefused(const std::wstring& target, const ExpectedBox& box) {
    FolderSnapshot everything(root_);
    SetupOutcome outcome = RunUnattendedInstall(target, distribution_.folder, {box});
    EXPECT_EQ(outcome.exitCode, kExitRefused);
    everything.ExpectUnchanged("the test folder");
  }

  std::wstring root_;
  Distribution distribution_;
};

// A link in the earlier install, here to a folder outside it deep inside a payload folder:
// deleting the install through it would delete what it points to. The box names the link and
// nothing changes. (The engine's test refuses a link in each place one may be.)
TEST_F(FolderPlacementTest, AnEarlierInstallHoldingALinkIsRefusedNamingItAndNothingOutsideChanges) {
  const std::wstring target = root_ + L"\\Quorvella";
  ASSERT_EQ(RunUnattendedInstall(target, distribution_.folder).exitCode, kExitSucceeded);
  const std::wstring outside = root_ + L"\\outside";
  WriteTextFile(outside + L"\\folder\\keep.txt", "not the browser's");
  WriteTextFile(outside + L"\\folder\\sub\\deep.txt", "not the browser's either");
  const std::wstring entry = L"132.0.6834.226\\Locales\\linked";
  {
    ScopedLink made(target + L"\\" + entry, outside + L"\\folder");
    ASSERT_TRUE(PathExists(target + L"\\" + entry));
    FolderSnapshot everything(root_);
    SetupOutcome outcome = RunUnattendedInstall(
        target, distribution_.folder, {RefusalBox(target, L"holds a link to a place outside it")});
    EXPECT_EQ(outcome.exitCode, kExitRefused);
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_NE(outcome.boxes[0].text.find(entry), std::wstring::npos)
        << "the box does not name the link: " << Describe(outcome.boxes[0]);
    everything.ExpectUnchanged("the earlier install or what its link points to");
    EXPECT_EQ(ReadTextFile(outside + L"\\folder\\sub\\deep.txt"), "not the browser's either");
  }
  // Without the link the install is setup's own again.
  EXPECT_EQ(RunUnattendedInstall(target, distribution_.folder).exitCode, kExitSucceeded);
  EXPECT_EQ(ListTree(target), InstalledTree());
}

// A target that is itself a link: renaming it aside would move the folder it points to.
TEST_F(FolderPlacementTest, ATargetThatIsALinkIsRefusedAndTheFolderItPointsToStays) {
  const std::wstring empty = root_ + L"\\empty";
  CreateFolders(empty);
  const std::wstring installed = root_ + L"\\installed";
  ASSERT_EQ(RunUnattendedInstall(installed, distribution_.folder).exitCode, kExitSucceeded);
  const std::wstring files = root_ + L"\\files";
  WriteTextFile(files + L"\\letter.txt", "dear");

  for (const std::wstring& pointsTo : {empty, installed, files}) {
    SCOPED_TRACE(Narrow(pointsTo));
    const std::wstring link = root_ + L"\\link";
    ScopedLink made(link, pointsTo);
    ExpectRefused(link, RefusalBox(link, kLinkReason));
    ExpectRefused(link + L"\\", RefusalBox(link + L"\\", kLinkReason));
  }
}

// The payload folder under another drive letter: the box says it is the folder setup runs
// from, and the payload stays whole. (The engine's test refuses each other name it may have.)
TEST_F(FolderPlacementTest, TheDistributionUnderAnotherNameIsRefusedAndThePayloadStaysWhole) {
  ScopedDriveAlias drive(L'P', distribution_.folder);
  ASSERT_TRUE(drive.Ready());
  ASSERT_TRUE(IsFile(drive.Root() + L"\\Quorvella\\chrome.exe"));
  ExpectRefused(drive.Root() + L"\\Quorvella",
                RefusalBox(drive.Root() + L"\\Quorvella", kSetupFolderReason));
}

// Entries beside the install folder with the names setup works under (its marker, its staged
// new install, the earlier install moved aside) that no run of setup left (no marker of
// setup's beside them) are the user's: the run is refused, naming the entry, and leaves them.
TEST_F(FolderPlacementTest, EntriesInThePlacesSetupWorksInThatItDidNotMakeAreRefusedAndKept) {
  const std::wstring target = root_ + L"\\Quorvella";
  ASSERT_EQ(RunUnattendedInstall(target, distribution_.folder).exitCode, kExitSucceeded);
  const struct {
    std::wstring path;
    const wchar_t* name;
  } cases[] = {
      {target + L".~setup\\letter.txt", L"Quorvella.~setup"},
      {target + L".~setup", L"Quorvella.~setup"},
      {target + L".~new\\letter.txt", L"Quorvella.~new"},
      {target + L".~old\\chrome.exe", L"Quorvella.~old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.path));
    WriteTextFile(c.path, "the user's, whatever the name");
    ExpectRefused(target, RefusalBox(target, c.name));
    DeleteTestTree(root_ + L"\\" + c.name);
  }

  // A marker without setup's text makes nothing beside it setup's: the user's own folders of
  // the staged and set-aside names stay whole, and the marker is named.
  for (const char* markerText : {"", "Quorvella Setup is at"}) {
    SCOPED_TRACE(markerText);
    WriteTextFile(target + L".~setup", markerText);
    WriteTextFile(target + L".~new\\chrome.exe", "the user's staged browser");
    WriteTextFile(target + L".~old\\chrome.exe", "the user's old browser");
    WriteTextFile(target + L".~old\\QuorvellaInstall.txt", "Quorvella install record 1\r\n");
    ExpectRefused(target, RefusalBox(target, L"Quorvella.~setup"));
    for (const wchar_t* name : {L"Quorvella.~setup", L"Quorvella.~new", L"Quorvella.~old"}) {
      DeleteTestTree(root_ + L"\\" + name);
    }
  }
}

// The folders setup works in beside an install folder are never one, as the folder or above it,
// in any case, also where an ended run left them with an install inside: setup would install
// into what it deletes or replaces next time.
TEST_F(FolderPlacementTest, SetupsOwnWorkFoldersAreRefusedAsInstallFolderAndNothingChanges) {
  const std::wstring target = root_ + L"\\Quorvella";
  ASSERT_EQ(RunUnattendedInstall(target, distribution_.folder).exitCode, kExitSucceeded);
  // What a run ended in its finish leaves: the set-aside install and the marker.
  WriteTextFile(target + L".~old\\chrome.exe", "the set-aside browser");
  WriteTextFile(target + L".~old\\sub\\file.dat", "the set-aside install's");
  WriteTextFile(target + L".~setup", "Quorvella Setup is at work here. Setup removes this file "
                                     "when it ends.\r\n");
  std::vector<std::wstring> targets = {
      target + L".~old",         target + L".~old\\sub",    target + L".~OLD\\new folder",
      target + L".~new",         target + L".~New\\sub",    target + L".~setup",
      target + L".~setup\\sub", root_ + L"\\x.~old\\..\\y.~new\\Quorvella",
  };
  // Its short name, where the file system gives it one, leads there as well.
  wchar_t shortName[MAX_PATH] = {};
  DWORD length = GetShortPathNameW((target + L".~old").c_str(), shortName, MAX_PATH);
  if (length > 0 && length < MAX_PATH && std::wstring(shortName) != target + L".~old") {
    targets.push_back(shortName);
  }
  for (const std::wstring& refused : targets) {
    SCOPED_TRACE(Narrow(refused));
    ExpectRefused(refused, RefusalBox(refused, L"ends with .~new, .~old or .~setup"));
  }
}

std::wstring ShellFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  EXPECT_EQ(SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_DONT_VERIFY, nullptr, SHGFP_TYPE_CURRENT,
                             path),
            S_OK)
      << "CSIDL " << csidl;
  return path;
}

std::wstring KnownFolder(const KNOWNFOLDERID& id) {
  PWSTR path = nullptr;
  EXPECT_EQ(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path), S_OK);
  std::wstring copy = path != nullptr ? path : L"";
  CoTaskMemFree(path);
  return copy;
}

std::wstring Parent(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

// Each personal folder of the user and of all users, and folders that hold one, refused whether
// it holds files or not; a folder of its own inside one is a fine place for a per-user install.
TEST_F(FolderPlacementTest, EachPersonalFolderAndAFolderHoldingOneIsRefused) {
  const std::wstring protectedFolders[] = {
      ShellFolder(CSIDL_DESKTOPDIRECTORY), ShellFolder(CSIDL_PERSONAL),
      KnownFolder(FOLDERID_Downloads), ShellFolder(CSIDL_MYPICTURES), ShellFolder(CSIDL_MYMUSIC),
      ShellFolder(CSIDL_MYVIDEO), ShellFolder(CSIDL_APPDATA), ShellFolder(CSIDL_LOCAL_APPDATA),
      ShellFolder(CSIDL_STARTMENU), ShellFolder(CSIDL_PROGRAMS),
      ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY), ShellFolder(CSIDL_COMMON_DOCUMENTS),
      KnownFolder(FOLDERID_PublicDownloads), ShellFolder(CSIDL_COMMON_PICTURES),
      ShellFolder(CSIDL_COMMON_MUSIC), ShellFolder(CSIDL_COMMON_VIDEO),
      ShellFolder(CSIDL_COMMON_STARTMENU), ShellFolder(CSIDL_COMMON_PROGRAMS),
      KnownFolder(FOLDERID_Public), ShellFolder(CSIDL_COMMON_APPDATA),
      // Folders that hold one: AppData holds Roaming and Local, the Start menu's parents hold it.
      Parent(ShellFolder(CSIDL_APPDATA)), Parent(ShellFolder(CSIDL_STARTMENU)),
      Parent(ShellFolder(CSIDL_COMMON_STARTMENU)),
  };
  for (const std::wstring& folder : protectedFolders) {
    SCOPED_TRACE(Narrow(folder));
    ASSERT_FALSE(folder.empty());
    FolderSnapshot inside(folder);
    std::vector<std::wstring> beside = TopLevelNames(Parent(folder));
    SetupOutcome outcome = RunUnattendedInstall(
        folder, distribution_.folder, {RefusalBox(folder, kProtectedFolderReason)});
    EXPECT_EQ(outcome.exitCode, kExitRefused);
    inside.ExpectUnchanged("the personal folder");
    EXPECT_EQ(TopLevelNames(Parent(folder)), beside) << "something was made beside it";
  }

  const std::wstring perUser = ShellFolder(CSIDL_LOCAL_APPDATA) + L"\\Quorvella";
  RemoveInstallFolder(perUser);
  EXPECT_EQ(RunUnattendedInstall(perUser, distribution_.folder).exitCode, kExitSucceeded);
  EXPECT_EQ(ListTree(perUser), InstalledTree());
  RemoveInstallFolder(perUser);
}

// Texts Windows reads otherwise than they are written: a folder name ending in a blank or a dot
// (dropped from the last name only), a device name in any component; and a drive that does not
// exist, which is no folder to use either.
TEST_F(FolderPlacementTest, FolderTextsThatNameSomethingElseAreRefusedAndCreateNothing) {
  const struct {
    std::wstring target;
    const wchar_t* reason;
  } cases[] = {
      {root_ + L"\\New ", L"ends with a blank or a dot"},
      {root_ + L"\\New \\Quorvella", L"ends with a blank or a dot"},
      {root_ + L"\\D..\\Q", L"ends with a blank or a dot"},
      {root_ + L"\\Quorvella.", L"ends with a blank or a dot"},
      {root_ + L"\\CON", L"is the name of a device"},
      {root_ + L"\\NUL.txt\\Quorvella", L"is the name of a device"},
      {root_ + L"\\Apps\\com1", L"is the name of a device"},
      {root_ + L"\\lpt9.log\\Q", L"is the name of a device"},
      {L"Q:\\Apps\\Quorvella", L"its drive or network share does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.target));
    ExpectRefused(c.target, RefusalBox(c.target, c.reason));
  }
}

}  // namespace
