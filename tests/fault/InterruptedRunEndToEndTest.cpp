// Setup ended from outside at moments spread over runs that replace a payload of a couple of
// thousand files: after each, the install folder holds the earlier install or the complete new
// one, never a mixture or nothing, and the next run goes through and leaves nothing beside it.
// The faults a run meets at its step boundaries are made in process (InstallEngineTest); this
// test keeps the one that only a real end of the process shows.
#include <windows.h>

#include <iostream>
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

// 2,000 files of 1 to 8 KB in 100 nested folders, added to the distribution's payload.
void AddManyFiles(const Distribution& distribution) {
  std::vector<char> content(8 * 1024);
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 26);
  int number = 0;
  for (int a = 0; a < 10; ++a) {
    for (int b = 0; b < 10; ++b) {
      std::wstring folder = distribution.payload + L"\\data\\a" + std::to_wstring(a) + L"\\b" +
                            std::to_wstring(b);
      CreateFolders(folder);
      for (int c = 0; c < 20; ++c, ++number) {
        std::wstring path = folder + L"\\f" + std::to_wstring(c) + L".bin";
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << Narrow(path);
        DWORD size = static_cast<DWORD>(1024 + number * 977 % (7 * 1024 + 1));
        DWORD written = 0;
        WriteFile(file, content.data(), size, &written, nullptr);
        CloseHandle(file);
        ASSERT_EQ(written, size);
      }
    }
  }
}

std::vector<std::wstring> InstalledTreeOf(const Distribution& distribution) {
  return With(ListTree(distribution.payload), {kInstallRecordName});
}

class InterruptedRunTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = FreshTestFolder();
    small_ = MakeDistribution(root_ + L"\\small-dist");
    large_ = MakeDistribution(root_ + L"\\large-dist");
    AddManyFiles(large_);
    target_ = root_ + L"\\Quorvella";
  }

  // A whole run from `distribution`, its length in milliseconds.
  ULONGLONG InstallFrom(const Distribution& distribution) {
    ULONGLONG start = GetTickCount64();
    SetupOutcome outcome = RunUnattendedInstall(target_, distribution.folder);
    EXPECT_EQ(outcome.exitCode, kExitSucceeded);
    EXPECT_EQ(ListTree(target_), InstalledTreeOf(distribution));
    EXPECT_EQ(TopLevelNames(root_),
              (std::vector<std::wstring>{L"large-dist\\", L"Quorvella\\", L"small-dist\\"}))
        << "left beside the install folder";
    return GetTickCount64() - start;
  }

  // Starts a run from `distribution` and ends it after `delayMs`. True when it was still running.
  bool EndRunAfter(const Distribution& distribution, ULONGLONG delayMs) {
    SetupProcess setup(L"--silent --no_registry_writes " + PathArgument(target_),
                       distribution.folder);
    EXPECT_TRUE(setup.Started());
    Sleep(static_cast<DWORD>(delayMs));
    return setup.Terminate();
  }

  std::wstring root_;
  Distribution small_;
  Distribution large_;
  std::wstring target_;
};

TEST_F(InterruptedRunTest, AnEndedRunLeavesTheEarlierOrTheNewInstallAndTheNextRunCompletes) {
  const std::vector<std::wstring> smallTree = InstalledTreeOf(small_);
  const std::vector<std::wstring> largeTree = InstalledTreeOf(large_);
  ASSERT_GT(largeTree.size(), 2000u);

  // Measured first: the large payload over the small one is mostly copying, the small over
  // the large mostly deleting the earlier install.
  InstallFrom(small_);
  const ULONGLONG largeRun = InstallFrom(large_);
  const ULONGLONG smallRun = InstallFrom(small_);
  ASSERT_FALSE(HasFailure());
  std::cout << "runs: large over small " << largeRun << " ms, small over large " << smallRun
            << " ms\n";

  // Each moment ends a run that replaces the install in place, then completes it; the next
  // moment replaces it back. The large payload's run is copying until late; the small one's
  // checks the earlier install first, swaps early and then deletes the earlier install.
  const double moments[] = {0.3, 0.2, 0.85, 0.6};
  int endedWhileRunning = 0;
  for (size_t i = 0; i < std::size(moments); ++i) {
    const bool toLarge = i % 2 == 0;
    const Distribution& from = toLarge ? large_ : small_;
    const ULONGLONG delay = static_cast<ULONGLONG>((toLarge ? largeRun : smallRun) * moments[i]);
    SCOPED_TRACE(testing::Message() << (toLarge ? "large over small" : "small over large")
                                    << ", ended after " << delay << " ms");
    const bool wasRunning = EndRunAfter(from, delay);
    endedWhileRunning += wasRunning;
    std::vector<std::wstring> left = ListTree(target_);
    EXPECT_TRUE(left == smallTree || left == largeTree)
        << "the folder holds " << left.size() << " entries: neither install";
    std::cout << (toLarge ? "large over small" : "small over large") << " ended after " << delay
              << " ms" << (wasRunning ? "" : " (had ended already)") << ": the folder held the "
              << ((left == largeTree) == toLarge ? "new" : "earlier") << " install\n";
    InstallFrom(from);
    if (HasFailure()) return;
  }
  EXPECT_GE(endedWhileRunning, 3) << "too few runs were still going when they were ended";
}

}  // namespace
