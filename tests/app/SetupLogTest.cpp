// The front end's unattended parts in process: the exit code of each result, boxes where nobody
// sees them, and the log's file handling and line writing from several threads.
#include <windows.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/ExitCode.h"
#include "app/MessageBoxes.h"
#include "app/SetupLog.h"
#include "support/FileSystem.h"
#include "support/MessageBoxRecorder.h"
#include "support/SetupLogFile.h"

namespace {

using namespace testing_support;

TEST(ExitCodeTest, EachResultHasTheCodeDeploymentToolsAreGiven) {
  const struct {
    InstallStatus status;
    int code;
  } cases[] = {
      {InstallStatus::kSucceeded, 1},      {InstallStatus::kWin32Error, 2},
      {InstallStatus::kIncomplete, 2},     {InstallStatus::kInUse, 3},
      {InstallStatus::kNotEnoughSpace, 4}, {InstallStatus::kRefused, 5},
      {InstallStatus::kPayloadMissing, 6},
  };
  for (const auto& c : cases) {
    InstallResult result;
    result.status = c.status;
    EXPECT_EQ(UnattendedExitCode(result), c.code) << "status " << static_cast<int>(c.status);
  }
  // A drive that fills during the run is short of space as one found too small before it.
  const struct {
    DWORD error;
    int code;
  } errors[] = {{ERROR_DISK_FULL, 4}, {ERROR_HANDLE_DISK_FULL, 4}, {ERROR_ACCESS_DENIED, 2}};
  for (const auto& c : errors) {
    InstallResult result;
    result.status = InstallStatus::kWin32Error;
    result.win32Error = c.error;
    EXPECT_EQ(UnattendedExitCode(result), c.code) << "error " << c.error;
  }
  // What is left beside a new install, or both installs kept: a retry finishes what something
  // held; a link or a name taken needs the user first.
  const struct {
    InstallStatus status;
    LeftReason why;
    DWORD error;
    int code;
  } left[] = {
      {InstallStatus::kUnfinished, LeftReason::kError, ERROR_SHARING_VIOLATION, 3},
      {InstallStatus::kUnfinished, LeftReason::kError, ERROR_ACCESS_DENIED, 3},
      {InstallStatus::kUnfinished, LeftReason::kLink, ERROR_SUCCESS, 2},
      {InstallStatus::kUnfinished, LeftReason::kNameTaken, ERROR_ALREADY_EXISTS, 2},
      {InstallStatus::kUnfinished, LeftReason::kError, ERROR_DISK_FULL, 2},
      {InstallStatus::kNotSwapped, LeftReason::kError, ERROR_ACCESS_DENIED, 3},
      {InstallStatus::kNotSwapped, LeftReason::kError, ERROR_FILE_CORRUPT, 2},
  };
  for (const auto& c : left) {
    InstallResult result;
    result.status = c.status;
    result.leftBecause = c.why;
    result.win32Error = c.error;
    EXPECT_EQ(UnattendedExitCode(result), c.code)
        << "status " << static_cast<int>(c.status) << ", left because "
        << static_cast<int>(c.why) << ", error " << c.error;
  }
}

TEST(MessageBoxesTest, WhereNobodySeesThemBoxesAreLoggedAndAnsweredWithoutChange) {
  std::wstring log = FreshTestFolder() + L"\\boxes.log";
  ASSERT_TRUE(OpenSetupLog(log.c_str()));
  // None of the button sets used below can return IDRETRY, so this answer can only have come from
  // the recorder and never from the path that hides boxes.
  MessageBoxRecorder recorder(IDRETRY);
  SetMessageBoxesShown(false);
  // A hidden question gets the answer that declines: No for Yes/No, and Cancel for OK/Cancel
  // further down. A box with OK alone can only be answered with OK.
  EXPECT_EQ(ShowSetupMessage(nullptr, L"Would you like to cancel?", L"Setup", MB_YESNO), IDNO);
  // Mixes both kinds of line break: each becomes " / " in the log, so that one box stays one
  // event.
  EXPECT_EQ(ShowSetupMessage(nullptr, L"First line\nsecond line\r\nthird", L"Setup",
                             MB_OK | MB_ICONERROR),
            IDOK);
  EXPECT_EQ(ShowSetupMessage(nullptr, L"Go on?", L"Setup", MB_OKCANCEL), IDCANCEL);
  EXPECT_TRUE(recorder.Boxes().empty());
  // The setting lasts from call to call, so it is switched back for the box below and for tests
  // that run later in this process.
  SetMessageBoxesShown(true);
  EXPECT_EQ(ShowSetupMessage(nullptr, L"Seen", L"Setup", MB_OK), IDRETRY);
  EXPECT_EQ(recorder.Boxes().size(), 1u);
  CloseSetupLog();
  // Must leave no trace: the expected events end with the box that was shown.
  LogLine(L"after the close");

  EXPECT_EQ(ReadLogEvents(log), (std::vector<std::string>{
                               "Message box not shown: [Setup] Would you like to cancel?",
                               "Message box not shown: [Setup] First line / second line / third",
                               "Message box not shown: [Setup] Go on?",
                               "Message box shown: [Setup] Seen",
                           }));
}

TEST(SetupLogTest, OnlyAFileOnADiskTakesTheLog) {
  std::wstring folder = FreshTestFolder();
  std::wstring readOnly = folder + L"\\read-only.log";
  WriteTextFile(readOnly, "kept");
  ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
  const std::wstring refused[] = {
      L"",
      folder,
      folder + L"\\missing\\setup.log",
      L"NUL",
      L"CON",
      L"COM1",
      L"\\\\.\\NUL",
      L"//./NUL",
      L"\\\\.\\C:",
      L"\\\\?\\GLOBALROOT\\Device\\Null",
      L"\\??\\NUL",
      L"\\\\.\\pipe\\quorvella-log",
      readOnly,
      folder + L"\\" + std::wstring(30000, L'l'),
      // Streams: writing one makes the file it belongs to, under a name that may be setup's own.
      folder + L"\\Quorvella.~setup:log",
      folder + L"\\setup.log:stream",
      L"\\\\?\\" + folder + L"\\setup.log::$DATA",
  };
  for (const std::wstring& path : refused) {
    SCOPED_TRACE(Narrow(path.substr(0, 100)));
    std::vector<std::wstring> before = ListTree(folder);
    EXPECT_FALSE(OpenSetupLog(path.c_str()));
    EXPECT_EQ(ListTree(folder), before);
  }
  SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadTextFile(readOnly), "kept");

  // Long paths, on a drive or a share, are files like any other.
  std::wstring log = L"\\\\?\\" + folder + L"\\setup.log";
  EXPECT_TRUE(OpenSetupLog(log.c_str()));
  EXPECT_FALSE(OpenSetupLog((folder + L"\\second.log").c_str())) << "one log at a time";
  LogLine(L"one line");
  CloseSetupLog();
  EXPECT_EQ(ReadLogEvents(folder + L"\\setup.log"), std::vector<std::string>{"one line"});
  EXPECT_FALSE(PathExists(folder + L"\\second.log"));
}

// A log the run finds in its way is ended: the file this run made goes again, a log of an
// earlier run stays as it was, and lines after the end are dropped.
TEST(SetupLogTest, AnEndedLogLeavesOnlyWhatWasThereBefore) {
  std::wstring folder = FreshTestFolder();
  std::wstring made = folder + L"\\made.log";
  ASSERT_TRUE(OpenSetupLog(made.c_str()));
  LogStart(true);
  LogLine(L"one line");
  EXPECT_FALSE(EndSetupLog(nullptr)) << "no file stays";
  LogLine(L"after the end");
  EXPECT_FALSE(PathExists(made));
  EXPECT_EQ(SetupLogPath(), nullptr);

  std::wstring earlier = folder + L"\\earlier.log";
  WriteTextFile(earlier, "");
  ASSERT_TRUE(OpenSetupLog(earlier.c_str()));
  LogStart(true);
  LogLine(L"one line");
  EXPECT_TRUE(EndSetupLog(nullptr)) << "the earlier run's log stays";
  LogLine(L"after the end");
  std::vector<std::string> events = ReadLogEvents(earlier);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "one line");
  CloseSetupLog();
}

// An empty file has nothing to lose: a deployment tool may make it beforehand, and a run on a
// full drive leaves one. A file with other content is no log of setup's.
TEST(SetupLogTest, AnEmptyFileTakesTheLogAndOneWithOtherContentDoesNot) {
  std::wstring folder = FreshTestFolder();
  std::wstring empty = folder + L"\\empty.log";
  WriteTextFile(empty, "");
  ASSERT_TRUE(OpenSetupLog(empty.c_str()));
  LogLine(L"one line");
  CloseSetupLog();
  EXPECT_EQ(ReadLogEvents(empty), std::vector<std::string>{"one line"});

  std::wstring other = folder + L"\\other.log";
  WriteTextFile(other, "x");
  EXPECT_FALSE(OpenSetupLog(other.c_str()));
  EXPECT_EQ(ReadTextFile(other), "x");
}

// The setup window's install runs on a thread of its own, which logs its steps while the window's
// thread logs its boxes: every line must arrive whole.
TEST(SetupLogTest, LinesFromSeveralThreadsArriveWhole) {
  std::wstring log = FreshTestFolder() + L"\\threads.log";
  ASSERT_TRUE(OpenSetupLog(log.c_str()));
  constexpr int kThreads = 4;
  constexpr int kLines = 400;
  std::vector<std::thread> threads;
  for (int thread = 0; thread < kThreads; ++thread) {
    // The number is captured by value, because the loop goes on changing its variable while the
    // threads run.
    threads.emplace_back([thread] {
      // Length and letter differ by thread, such as 250 times "b" for thread 1 and 350 times "d"
      // for thread 3, so a line mixed from two threads matches no expected text.
      std::wstring filler(200 + 50 * thread, static_cast<wchar_t>(L'a' + thread));
      for (int line = 0; line < kLines; ++line) {
        if (thread == 0) {
          LogStepEnded(nullptr, InstallStep::kCopy, line % 2 == 0, static_cast<DWORD>(line));
        } else {
          LogLine((std::to_wstring(thread) + L" " + std::to_wstring(line) + L" " + filler).c_str());
        }
      }
    });
  }
  // All threads must be done before the log is closed, since lines logged after that are dropped.
  for (std::thread& thread : threads) thread.join();
  CloseSetupLog();

  std::vector<std::string> texts = ReadLogEvents(log);
  // The order between threads is not fixed, so the lines are compared as a collection. It has to
  // keep duplicates: each of the two step texts is expected 200 times.
  std::multiset<std::string> expected;
  for (int line = 0; line < kLines; ++line) {
    expected.insert(line % 2 == 0 ? "Step copy: succeeded after N ms"
                                  : "Step copy: failed after N ms");
    for (int thread = 1; thread < kThreads; ++thread) {
      expected.insert(std::to_string(thread) + " " + std::to_string(line) + " " +
                      std::string(200 + 50 * thread, static_cast<char>('a' + thread)));
    }
  }
  EXPECT_EQ(std::multiset<std::string>(texts.begin(), texts.end()), expected);
}

}  // namespace
