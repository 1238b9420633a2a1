// Runs that cannot complete: a drive too small for the payload, a drive out of inodes, a payload
// file nobody may read, a folder under a file (refused by name before anything changes), a
// read-only drive. Each ends with one box and the failure's exit code, leaves the earlier install
// exactly as it was and nothing of its own beside it, and once the cause is gone the same run goes
// through.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/Distribution.h"
#include "support/FileSystem.h"
#include "support/InstallRecord.h"
#include "support/ScopedDrives.h"
#include "support/SetupProcess.h"
#include "support/UnattendedExitCodes.h"

namespace {

using namespace testing_support;

constexpr ULONGLONG kMegabyte = 1024 * 1024;

ULONGLONG FreeBytes(const std::wstring& folder) {
  ULARGE_INTEGER available = {}, total = {}, free = {};
  EXPECT_TRUE(GetDiskFreeSpaceExW(folder.c_str(), &available, &total, &free)) << Narrow(folder);
  return available.QuadPart;
}

// Writes `bytes` bytes of real data (a sparse file would take no room on a tmpfs).
void WriteFileOfSize(const std::wstring& path, ULONGLONG bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << Narrow(path) << " error " << GetLastError();
  std::vector<char> chunk(256 * 1024, 'q');
  while (bytes > 0) {
    DWORD size = static_cast<DWORD>(bytes < chunk.size() ? bytes : chunk.size());
    DWORD written = 0;
    if (!WriteFile(file, chunk.data(), size, &written, nullptr) || written != size) break;
    bytes -= size;
  }
  CloseHandle(file);
  ASSERT_EQ(bytes, 0u) << Narrow(path) << " could not be written whole";
}

// The bytes the payload's files take, each rounded up to whole clusters of `cluster` bytes.
ULONGLONG PayloadBytes(const std::wstring& payload, ULONGLONG cluster) {
  ULONGLONG total = 0;
  for (const std::wstring& entry : ListTree(payload)) {
    if (entry.back() == L'\\') continue;
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExW((payload + L"\\" + entry).c_str(), GetFileExInfoStandard, &data);
    ULONGLONG size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    total += (size + cluster - 1) / cluster * cluster;
  }
  return total;
}

// A drive that filled during the run.
ExpectedBox DriveFullBox() {
  return {L"Error", L"Error. Win32 error code is 112\nThe drive of the install folder is full. "
                    L"Please free some space on it and try again."};
}

// Every failing run starts from a distribution of the normal payload in the test's folder.
class FailedRunTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = FreshTestFolder();
    distribution_ = MakeDistribution(root_ + L"\\dist");
  }

  // An earlier install made by a first run of setup.
  void InstallEarlier(const std::wstring& target) {
    SetupOutcome outcome = RunUnattendedInstall(target, distribution_.folder);
    ASSERT_EQ(outcome.exitCode, kExitSucceeded) << "the earlier install failed";
    ASSERT_EQ(ListTree(target), InstalledTree());
  }

  // The same run once the cause is gone: the install arrives whole and the folder that holds it
  // keeps nothing of the run beside it.
  void ExpectNextRunSucceeds(const std::wstring& target, const std::vector<std::wstring>& parentNames) {
    EXPECT_EQ(RunUnattendedInstall(target, distribution_.folder).exitCode, kExitSucceeded);
    EXPECT_EQ(ListTree(target), InstalledTree());
    std::wstring parent = target.substr(0, target.find_last_of(L'\\'));
    EXPECT_EQ(TopLevelNames(parent), parentNames) << "left beside the install folder";
  }

  std::wstring root_;
  Distribution distribution_;
};

TEST_F(FailedRunTest, ADriveTooSmallForThePayloadRefusesWithBothFiguresBeforeAnythingChanges) {
  SKIP_WITHOUT_TMPFS_DRIVES();
  ScopedTmpfsDrive drive(L'Q', "size=8m");
  ASSERT_TRUE(drive.Ready());
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  ASSERT_TRUE(GetDiskFreeSpaceW((drive.Root() + L"\\").c_str(), &sectorsPerCluster,
                                &bytesPerSector, &freeClusters, &clusters));
  const ULONGLONG cluster = static_cast<ULONGLONG>(sectorsPerCluster) * bytesPerSector;
  // A payload of 3.5 MB, so that setup's allowance for its own small files cannot move the
  // figure it shows off 4 MB.
  std::wstring big = distribution_.payload + L"\\132.0.6834.226\\big.pak";
  ULONGLONG others = PayloadBytes(distribution_.payload, cluster);
  WriteFileOfSize(big, 3 * kMegabyte + kMegabyte / 2 - others);
  const ULONGLONG payloadBytes = PayloadBytes(distribution_.payload, cluster);
  const unsigned long neededMb = static_cast<unsigned long>((payloadBytes + kMegabyte - 1) / kMegabyte);
  ASSERT_EQ(neededMb, 4u);

  // The earlier install arrives while the drive has room; then a file of the user fills it.
  std::wstring target = drive.Root() + L"\\Apps\\Quorvella";
  EXPECT_EQ(RunUnattendedInstall(target, distribution_.folder).exitCode, kExitSucceeded);
  std::vector<std::wstring> installed = With(InstalledTree(), {L"132.0.6834.226\\big.pak"});
  ASSERT_EQ(ListTree(target), installed);
  std::wstring filler = drive.Root() + L"\\filler.bin";
  WriteFileOfSize(filler, (FreeBytes(drive.Root() + L"\\") - kMegabyte - kMegabyte / 2) / cluster * cluster);
  const ULONGLONG freeBytes = FreeBytes(drive.Root() + L"\\");
  ASSERT_LT(freeBytes, payloadBytes);

  FolderSnapshot drivePrint(drive.Root() + L"\\"), currentDirectory(distribution_.folder);
  SetupOutcome outcome = RunUnattendedInstall(
      target, distribution_.folder,
      {NotEnoughSpaceBox(target, neededMb, static_cast<unsigned long>(freeBytes / kMegabyte))});
  EXPECT_EQ(outcome.exitCode, kExitNotEnoughSpace);
  drivePrint.ExpectUnchanged("the drive");
  currentDirectory.ExpectUnchanged("the current directory");

  ASSERT_TRUE(DeleteFileW(filler.c_str()));
  EXPECT_EQ(RunUnattendedInstall(target, distribution_.folder).exitCode, kExitSucceeded);
  EXPECT_EQ(ListTree(target), installed);
  EXPECT_EQ(TopLevelNames(drive.Root() + L"\\Apps"), std::vector<std::wstring>{L"Quorvella\\"});
}

// Bytes to spare but no inode left: the run cannot make its first file beside the install
// folder, and says that the drive is full with the space code. With a few inodes back the copy
// stops part-way, and the check of what arrived catches it before the earlier install is
// touched: a full drive too, with the same code and box.
TEST_F(FailedRunTest, ADriveOutOfInodesFailsThroughTheCheckOfWhatArrived) {
  SKIP_WITHOUT_TMPFS_DRIVES();
  ScopedTmpfsDrive drive(L'R', "size=16m,nr_inodes=96");
  ASSERT_TRUE(drive.Ready());
  std::wstring target = drive.Root() + L"\\Apps\\Quorvella";
  InstallEarlier(target);
  ASSERT_FALSE(HasFatalFailure());

  // Empty files take every inode left; then a few are given back: enough for the run to start
  // its copy, too few for the nine entries of the new install.
  std::wstring fill = drive.Root() + L"\\fill";
  ASSERT_TRUE(CreateDirectoryW(fill.c_str(), nullptr));
  int files = 0;
  for (; files < 200; ++files) {
    std::wstring path = fill + L"\\" + std::to_wstring(files);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) break;
    CloseHandle(file);
  }
  ASSERT_LT(files, 200) << "the drive did not run out of inodes";

  FolderSnapshot currentDirectory(distribution_.folder);
  {
    SCOPED_TRACE("no inode left");
    FolderSnapshot drivePrint(drive.Root() + L"\\");
    SetupOutcome outcome = RunSetupCollectingBoxes(
        L"--silent --no_registry_writes " + PathArgument(target), distribution_.folder);
    EXPECT_EQ(outcome.exitCode, kExitNotEnoughSpace);
    ExpectOneBoxOf(outcome, {DriveFullBox()});
    drivePrint.ExpectUnchanged("the drive");
  }
  const int givenBack = 6;
  ASSERT_GE(files, givenBack);
  for (int i = 0; i < givenBack; ++i) {
    ASSERT_TRUE(DeleteFileW((fill + L"\\" + std::to_wstring(--files)).c_str()));
  }
  {
    SCOPED_TRACE("six inodes back");
    FolderSnapshot drivePrint(drive.Root() + L"\\");
    SetupOutcome outcome = RunSetupCollectingBoxes(
        L"--silent --no_registry_writes " + PathArgument(target), distribution_.folder);
    // Where the last inode goes decides how the run finds it (a file that did not arrive
    // complete where no file fits any more, or the record, which cannot be made): either way
    // the drive is full.
    EXPECT_EQ(outcome.exitCode, kExitNotEnoughSpace);
    ExpectOneBoxOf(outcome, {DriveFullBox()});
    drivePrint.ExpectUnchanged("the drive");
  }
  currentDirectory.ExpectUnchanged("the current directory");

  for (int i = 0; i < files; ++i) DeleteFileW((fill + L"\\" + std::to_wstring(i)).c_str());
  ASSERT_TRUE(RemoveDirectoryW(fill.c_str()));
  ExpectNextRunSucceeds(target, {L"Quorvella\\"});
}

// Another program holds a payload file open without sharing: the file cannot be copied, and the
// run says so instead of installing a browser without it.
TEST_F(FailedRunTest, APayloadFileNobodyMayReadFailsTheRun) {
  std::wstring target = root_ + L"\\Quorvella";
  InstallEarlier(target);
  ASSERT_FALSE(HasFatalFailure());
  const std::wstring held = L"132.0.6834.226\\resources.pak";
  FolderSnapshot everything(root_);
  SetupOutcome outcome;
  {
    HANDLE file = CreateFileW((distribution_.payload + L"\\" + held).c_str(), GENERIC_READ, 0,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    outcome = RunSetupCollectingBoxes(L"--silent --no_registry_writes " + PathArgument(target),
                                      distribution_.folder);
    CloseHandle(file);
  }
  EXPECT_EQ(outcome.exitCode, kExitFailed);
  ExpectOneBoxOf(outcome, {IncompleteBox(held), Win32ErrorBox()});
  everything.ExpectUnchanged("the earlier install or the distribution");
  ExpectNextRunSucceeds(target, {L"dist\\", L"Quorvella\\"});
}

// A folder below a file cannot be made: the run refuses it before anything changes and names
// the file. A drive mounted read-only, with and without an earlier install on it, is a failure
// of the file system itself: the Win32 error is reported; nothing is created.
TEST_F(FailedRunTest, AFolderBelowAFileIsRefusedNamingTheFileAndCreatesNothing) {
  std::wstring file = root_ + L"\\a-file";
  WriteTextFile(file, "a file, not a folder");
  for (const wchar_t* below : {L"\\a-file\\Quorvella", L"\\a-file\\Apps\\Quorvella"}) {
    std::wstring target = root_ + below;
    SCOPED_TRACE(Narrow(target));
    FolderSnapshot everything(root_);
    SetupOutcome outcome = RunUnattendedInstall(
        target, distribution_.folder,
        {{kSetupCaption, L"a part of its path is a file, not a folder.\nThe entry in question: \"" +
                             file + L"\".",
          IDOK, true}});
    EXPECT_EQ(outcome.exitCode, kExitRefused);
    everything.ExpectUnchanged("the test folder");
  }
}

TEST_F(FailedRunTest, AReadOnlyDriveFailsWithTheWin32ErrorAndKeepsTheEarlierInstall) {
  SKIP_WITHOUT_TMPFS_DRIVES();
  ScopedTmpfsDrive drive(L'S', "size=8m");
  ASSERT_TRUE(drive.Ready());
  std::wstring target = drive.Root() + L"\\Apps\\Quorvella";
  std::wstring fresh = drive.Root() + L"\\Apps\\Another";
  InstallEarlier(target);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(drive.SetReadOnly(true));
  ASSERT_FALSE(CreateDirectoryW(fresh.c_str(), nullptr)) << "the drive is not read-only";

  FolderSnapshot drivePrint(drive.Root() + L"\\"), currentDirectory(distribution_.folder);
  for (const std::wstring& folder : {target, fresh}) {
    SCOPED_TRACE(Narrow(folder));
    SetupOutcome outcome = RunUnattendedInstall(folder, distribution_.folder, {Win32ErrorBox()});
    EXPECT_EQ(outcome.exitCode, kExitFailed);
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_EQ(outcome.boxes[0].text.rfind(L"Error. Win32 error code is ", 0), 0u)
        << Describe(outcome.boxes[0]);
    drivePrint.ExpectUnchanged("the drive");
  }
  currentDirectory.ExpectUnchanged("the current directory");

  ASSERT_TRUE(drive.SetReadOnly(false));
  ExpectNextRunSucceeds(target, {L"Quorvella\\"});
}

}  // namespace
