// Install runs against awkward file systems: an earlier install with read-only, hidden and
// deeply nested entries, a target on another drive, blanks and non-ASCII names everywhere, and
// a payload of 20,000 files. Each checks the target's content and that nothing beside it moved.
#include <windows.h>

#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/Distribution.h"
#include "support/FileSystem.h"
#include "support/InstallRecord.h"
#include "support/SetupProcess.h"
#include "support/UnattendedExitCodes.h"

namespace {

using namespace testing_support;

// `prefix` in front of every entry an install leaves.
std::vector<std::wstring> InstalledTreeBelow(const std::wstring& prefix) {
  std::vector<std::wstring> entries;
  // The pieces are joined with nothing between them, so the prefix must bring its own trailing
  // separator. The folders named in the prefix get no entry of their own; a caller comparing a
  // tree from higher up has to add them.
  for (const std::wstring& entry : InstalledTree()) entries.push_back(prefix + entry);
  return entries;
}

// Replaces the path's whole attribute set, so flags wanted together go into one call, as with
// hidden plus system. A failure is recorded but ends only this helper, not the test that called
// it.
void SetAttributes(const std::wstring& path, DWORD attributes) {
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), attributes)) << Narrow(path);
}

// Gives each test an empty folder of its own. The distribution is left to the tests, because where
// it lies and what it holds is part of what they vary.
class FaultInstallTest : public testing::Test {
 protected:
  void SetUp() override { root_ = FreshTestFolder(); }

  // Neighbours whose names start like the target's, which a careless delete would catch.
  void MakeNeighbours(const std::wstring& target) {
    WriteTextFile(target + L"-neighbour\\keep.txt", "neighbour");
    WriteTextFile(target + L".txt", "a file beside the target");
  }

  std::wstring root_;
};

TEST_F(FaultInstallTest, AnEarlierInstallWithReadOnlyHiddenAndDeepEntriesIsReplacedWhole) {
  Distribution distribution = MakeDistribution(root_ + L"\\dist");
  std::wstring earlier = root_ + L"\\earlier";
  WriteTextFile(earlier + L"\\chrome.exe", "old browser");
  WriteTextFile(earlier + L"\\read-only.dat", "r");
  WriteTextFile(earlier + L"\\hidden.dat", "h");
  WriteTextFile(earlier + L"\\hidden-system.dat", "hs");
  WriteTextFile(earlier + L"\\read-only folder\\inside.dat", "i");
  std::wstring deep = earlier + L"\\l1\\l2\\l3\\l4\\l5";
  WriteTextFile(deep + L"\\deepest.dat", "d");
  // Attributes go on only after the files are written, since Windows refuses to open a read-only
  // file for writing. The same attribute makes a plain DeleteFileW fail, which is what makes these
  // entries awkward to replace.
  SetAttributes(earlier + L"\\read-only.dat", FILE_ATTRIBUTE_READONLY);
  SetAttributes(earlier + L"\\hidden.dat", FILE_ATTRIBUTE_HIDDEN);
  SetAttributes(earlier + L"\\hidden-system.dat", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  SetAttributes(earlier + L"\\read-only folder", FILE_ATTRIBUTE_READONLY);
  SetAttributes(deep + L"\\deepest.dat", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  SetAttributes(earlier + L"\\l1\\l2\\l3", FILE_ATTRIBUTE_HIDDEN);
  // The record names top-level entries only: "l1" stands for the whole chain down to deepest.dat,
  // and "read-only folder" for the file inside it.
  WriteInstallRecord(earlier, {L"chrome.exe", L"read-only.dat", L"hidden.dat", L"hidden-system.dat",
                               L"read-only folder", L"l1"});
  MakeNeighbours(earlier);
  std::vector<std::wstring> distributionBefore = ListTree(distribution.folder);

  SetupOutcome outcome =
      RunSetup(L"--silent --no_registry_writes " + PathArgument(earlier), distribution.folder);
  EXPECT_EQ(outcome.exitCode, kExitSucceeded);
  EXPECT_EQ(ListTree(earlier), InstalledTree()) << "every old entry must be gone";
  EXPECT_EQ(ListTree(distribution.folder), distributionBefore);
  EXPECT_EQ(ReadTextFile(earlier + L"-neighbour\\keep.txt"), "neighbour");
  EXPECT_EQ(ReadTextFile(earlier + L".txt"), "a file beside the target");
}

TEST_F(FaultInstallTest, ATargetOnAnotherDriveReceivesThePayload) {
  Distribution distribution = MakeDistribution(root_ + L"\\dist");
  // Drops the two characters of the drive, so C:\x\y becomes D:\x\y. This needs a root that begins
  // with a drive letter and a colon.
  std::wstring driveD = L"D:" + root_.substr(2);
  // Files left on D: by a run that ended early would show up in the listing compared below, so
  // they go first.
  if (PathExists(driveD)) DeleteTestTree(driveD);
  std::wstring target = driveD + L"\\Apps\\Quorvella";
  WriteTextFile(target + L"\\chrome.exe", "old browser on D:");
  WriteTextFile(target + L"\\old-only.dat", "old");
  WriteInstallRecord(target, {L"chrome.exe", L"old-only.dat"});
  MakeNeighbours(target);
  // The distribution lies under this root too, so the one listing covers both the source of the
  // copy and anything dropped beside it.
  std::vector<std::wstring> beforeOnC = ListTree(root_);

  SetupOutcome outcome =
      RunSetup(L"--silent --no_registry_writes " + PathArgument(target), distribution.folder);
  EXPECT_EQ(outcome.exitCode, kExitSucceeded);
  std::vector<std::wstring> expected = InstalledTreeBelow(L"Apps\\Quorvella\\");
  // The listing starts above Apps, so the parent folders and the neighbours belong in it as well.
  // old-only.dat is left out on purpose: if it survives, the comparison fails.
  for (const wchar_t* entry : {L"Apps\\", L"Apps\\Quorvella\\", L"Apps\\Quorvella-neighbour\\",
                               L"Apps\\Quorvella-neighbour\\keep.txt", L"Apps\\Quorvella.txt"}) {
    expected.push_back(entry);
  }
  // The extra entries were appended at the end, so the list has to be put into ListTree's order
  // before the two can be equal.
  EXPECT_EQ(ListTree(driveD), SortedAsListed(expected));
  EXPECT_EQ(ListTree(root_), beforeOnC) << "drive C: changed";
  DeleteTestTree(driveD);
}

TEST_F(FaultInstallTest, BlanksAndNonAsciiNamesInDistributionPayloadAndTarget) {
  Distribution distribution =
      MakeDistribution(root_ + L"\\Dist \u00fcber \u4e16\u754c  two  blanks");
  // Written the way ListTree reports entries, folders with a trailing backslash, so the same array
  // serves to create the files and to extend the expected tree. The loop skips the folder, which
  // comes into being with the files inside it.
  const std::wstring extra[] = {
      L"Sub Folder \u00e9\u00e8\\",
      L"Sub Folder \u00e9\u00e8\\file with blanks \u2713.txt",
      L"Sub Folder \u00e9\u00e8\\\u0416\u0443\u0440\u043d\u0430\u043b \U0001F642.log",
      L"trailing.name with.dots.txt",
  };
  for (const std::wstring& entry : extra) {
    if (entry.back() != L'\\') WriteTextFile(distribution.payload + L"\\" + entry, "extra");
  }
  std::wstring target = root_ + L"\\Target \u00c4\u00d6 \U0001F642\\Quorvella Browser";
  WriteTextFile(target + L"\\chrome.exe", "old browser");
  WriteTextFile(target + L"\\\u65e7\u3044 file.txt", "old");
  WriteInstallRecord(target, {L"chrome.exe", L"\u65e7\u3044 file.txt"});
  MakeNeighbours(target);

  SetupOutcome outcome =
      RunSetup(L"--silent --no_registry_writes " + PathArgument(target), distribution.folder);
  EXPECT_EQ(outcome.exitCode, kExitSucceeded);
  EXPECT_EQ(ListTree(target), With(InstalledTree(), {std::begin(extra), std::end(extra)}));
  EXPECT_EQ(ReadTextFile(target + L"-neighbour\\keep.txt"), "neighbour");
  EXPECT_EQ(ReadTextFile(target + L".txt"), "a file beside the target");
}

// 20,000 small files in 200 folders (plus the two programs), written once for the suite.
class ManyFilesInstallTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    distribution_ = new Distribution(MakeDistribution(L"C:\\quorvella-tests\\many-files-dist"));
    for (int a = 0; a < 20; ++a) {
      for (int b = 0; b < 10; ++b) {
        std::wstring folder = distribution_->payload + L"\\data\\d" + std::to_wstring(a) +
                              L"\\e" + std::to_wstring(b);
        CreateFolders(folder);
        for (int c = 0; c < 100; ++c) {
          std::wstring path = folder + L"\\f" + std::to_wstring(c) + L".bin";
          HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
          // A failure here leaves SetUpTestSuite at once, but distribution_ is already set, so the
          // teardown can still remove what was written.
          ASSERT_NE(file, INVALID_HANDLE_VALUE) << Narrow(path);
          DWORD written = 0;
          // Each file holds its own path as UTF-16 without the terminator, two bytes per
          // character, so no two files have the same content.
          WriteFile(file, path.c_str(), static_cast<DWORD>(path.size() * sizeof(wchar_t)), &written,
                    nullptr);
          CloseHandle(file);
        }
      }
    }
  }
  static void TearDownTestSuite() {
    DeleteTestTree(distribution_->folder);
    delete distribution_;
    distribution_ = nullptr;
  }
  static Distribution* distribution_;
};
Distribution* ManyFilesInstallTest::distribution_ = nullptr;

TEST_F(ManyFilesInstallTest, APayloadOfTwentyThousandFilesArrivesWhole) {
  std::wstring root = FreshTestFolder();
  std::wstring target = root + L"\\Quorvella";
  WriteTextFile(target + L"\\chrome.exe", "old browser");
  // This folder exists in the new payload too, so copying over the old install without clearing it
  // would leave stale.bin behind and fail the tree comparison.
  WriteTextFile(target + L"\\data\\d0\\e0\\stale.bin", "stale");
  WriteInstallRecord(target, {L"chrome.exe", L"data"});
  std::vector<std::wstring> payload = ListTree(distribution_->payload);
  // On top of the normal payload come "data" itself, 20 "d" folders, 200 "e" folders and 20 * 10 *
  // 100 files, 20,221 entries in all. A short payload stops the test here, before the long run.
  ASSERT_EQ(payload.size(), PayloadTree().size() + 1 + 20 + 200 + 20000);
  // The record is written by the install and is not part of the payload, so it is added to the
  // expected tree.
  std::vector<std::wstring> installed = With(payload, {kInstallRecordName});

  // The shell copies files one by one: allow minutes, not the usual seconds.
  SetupProcess setup(L"--silent --no_registry_writes " + PathArgument(target),
                     distribution_->folder);
  // The limit is in milliseconds, 4 minutes and 40 seconds.
  ASSERT_TRUE(setup.WaitForExit(280000)) << "the install did not end in time";
  EXPECT_EQ(setup.ExitCode(), kExitSucceeded);
  EXPECT_TRUE(setup.UnansweredBoxes().empty());
  EXPECT_EQ(ListTree(target), installed);
  // The last file the suite's loops write (a = 19, b = 9, c = 99). As its content is its source
  // path, a copy mixed up with another file would differ.
  std::wstring sample = target + L"\\data\\d19\\e9\\f99.bin";
  std::wstring source = distribution_->payload + L"\\data\\d19\\e9\\f99.bin";
  EXPECT_EQ(ReadTextFile(sample), ReadTextFile(source));
}

}  // namespace
