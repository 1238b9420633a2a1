// The argument scan, fed argument arrays as CommandLineToArgvW gives them.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace {

// Splits a raw command line (after the program name) the way WinMain does.
struct SplitCommandLine {
  explicit SplitCommandLine(const std::wstring& arguments) {
    std::wstring line = L"\"C:\\dist\\QuorvellaSetup.exe\" " + arguments;
    argv = CommandLineToArgvW(line.c_str(), &argc);
  }
  ~SplitCommandLine() { LocalFree(argv); }
  int argc = 0;
  wchar_t** argv = nullptr;
};

struct Expected {
  int unattended;
  const wchar_t* folder;  // null: none from an argument
  int folderIsDefault;
  int systemLevel;
  int emoji, shortcuts, noRegistry, stillwren, classic;
};

struct ScanCase {
  const wchar_t* commandLine;
  Expected expected;
};

const ScanCase kScanCases[] = {
    {L"", {0, nullptr, 0, 0, 0, 0, 0, 0, 0}},
    {L"--silent", {1, nullptr, 0, 0, 0, 0, 0, 0, 0}},
    {L"--silent --path=", {1, nullptr, 0, 0, 0, 0, 0, 0, 0}},
    {L"--silent --path=D:\\Apps\\Q", {1, L"D:\\Apps\\Q", 0, 0, 0, 0, 0, 0, 0}},
    {L"--silent --system-level", {1, nullptr, 1, 1, 0, 0, 0, 0, 0}},
    // The first folder source wins.
    {L"--system-level --path=D:\\X --silent", {1, nullptr, 1, 1, 0, 0, 0, 0, 0}},
    {L"--path=D:\\X --system-level --silent", {1, L"D:\\X", 0, 1, 0, 0, 0, 0, 0}},
    {L"--path=D:\\A --path=D:\\B --silent", {1, L"D:\\A", 0, 0, 0, 0, 0, 0, 0}},
    {L"--path= --path=D:\\B --silent", {1, L"D:\\B", 0, 0, 0, 0, 0, 0, 0}},
    // Case-sensitive.
    {L"--SILENT --Shortcuts --PATH=D:\\X --System-Level", {0, nullptr, 0, 0, 0, 0, 0, 0, 0}},
    // Found inside longer arguments.
    {L"/x--silent", {1, nullptr, 0, 0, 0, 0, 0, 0, 0}},
    {L"--path=D:\\--shortcuts", {0, L"D:\\--shortcuts", 0, 0, 0, 1, 0, 0, 0}},
    {L"a--path=D:\\X", {0, L"=D:\\X", 0, 0, 0, 0, 0, 0, 0}},
    {L"--path=D:\\--system-level", {0, L"D:\\--system-level", 0, 1, 0, 0, 0, 0, 0}},
    // Quoted folders with blanks, around the whole argument or the part after "--path=".
    {L"--silent \"--path=C:\\My Apps\\Q\"", {1, L"C:\\My Apps\\Q", 0, 0, 0, 0, 0, 0, 0}},
    {L"--silent --path=\"C:\\My Apps\\Q\"", {1, L"C:\\My Apps\\Q", 0, 0, 0, 0, 0, 0, 0}},
    // Every flag, and one argument switching on several.
    {L"--install_emoji --shortcuts --no_registry_writes --stillwren --classic_theme",
     {0, nullptr, 0, 0, 1, 1, 1, 1, 1}},
    {L"--shortcuts--stillwren--classic_theme", {0, nullptr, 0, 0, 0, 1, 0, 1, 1}},
    {L"--stillwren-quorvella", {0, nullptr, 0, 0, 0, 0, 0, 1, 0}},
    {L"unrelated words --", {0, nullptr, 0, 0, 0, 0, 0, 0, 0}},
};

TEST(ScanArgumentsTest, CommandLineTable) {
  for (const ScanCase& scan : kScanCases) {
    SCOPED_TRACE(testing::Message() << "command line: " << std::wstring(scan.commandLine).size()
                                    << " characters, case " << (&scan - kScanCases));
    SplitCommandLine split(scan.commandLine);
    ASSERT_NE(split.argv, nullptr);
    CommandLineOptions options = ScanArguments(split.argc, split.argv);
    const Expected& want = scan.expected;
    EXPECT_EQ(options.unattended, want.unattended);
    if (want.folder == nullptr) {
      EXPECT_EQ(options.folder, nullptr);
    } else {
      ASSERT_NE(options.folder, nullptr);
      EXPECT_EQ(std::wstring(options.folder), std::wstring(want.folder));
    }
    EXPECT_EQ(options.folderIsDefault, want.folderIsDefault);
    EXPECT_EQ(options.systemLevel, want.systemLevel);
    EXPECT_EQ(options.installEmojiFont, want.emoji);
    EXPECT_EQ(options.createShortcuts, want.shortcuts);
    EXPECT_EQ(options.noRegistryWrites, want.noRegistry);
    EXPECT_EQ(options.stillwrenMode, want.stillwren);
    EXPECT_EQ(options.classicTheme, want.classic);
  }
}

// "--no_message_boxes" by the same substring rule, switching on nothing else; whether it applies
// (only with "--silent") is the start-up's decision.
TEST(ScanArgumentsTest, NoMessageBoxesTable) {
  const struct {
    const wchar_t* commandLine;
    int noMessageBoxes;
    int unattended;
  } cases[] = {
      {L"--silent --no_message_boxes --path=D:\\Q", 1, 1},
      {L"--no_message_boxes", 1, 0},
      {L"/x--no_message_boxes-please", 1, 0},
      {L"--silent--no_message_boxes", 1, 1},
      {L"--NO_MESSAGE_BOXES --silent", 0, 1},
      {L"--no_message_box --silent", 0, 1},
      {L"--no-message-boxes", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    SplitCommandLine split(c.commandLine);
    ASSERT_NE(split.argv, nullptr);
    CommandLineOptions options = ScanArguments(split.argc, split.argv);
    EXPECT_EQ(options.noMessageBoxes, c.noMessageBoxes);
    EXPECT_EQ(options.unattended, c.unattended);
    EXPECT_EQ(options.noRegistryWrites + options.installEmojiFont + options.createShortcuts +
                  options.stillwrenMode + options.classicTheme + options.systemLevel,
              0);
  }
  // The options' texts hold none of it: none of them switches it on.
  SplitCommandLine others(L"--silent --path=D:\\Q --system-level --install_emoji --shortcuts "
                          L"--no_registry_writes --stillwren --classic_theme --log=x.log");
  EXPECT_EQ(ScanArguments(others.argc, others.argv).noMessageBoxes, 0);
}

TEST(ScanArgumentsTest, FolderPointsIntoTheArgumentAndArgumentZeroIsNeverExamined) {
  const wchar_t* arguments[] = {L"--silent --path=C:\\Self", L"x--path=C:\\Target"};
  CommandLineOptions options = ScanArguments(2, arguments);
  EXPECT_EQ(options.unattended, 0);
  EXPECT_EQ(options.folder, arguments[1] + 7);
}

// The log file is the rest of the argument after "--log=", wherever that text stands in it; the
// first argument that names one wins.
TEST(ScanArgumentsTest, LogFileTable) {
  const struct {
    const wchar_t* commandLine;
    const wchar_t* logFile;  // null: none
  } cases[] = {
      {L"--silent", nullptr},
      {L"--log=", nullptr},
      {L"--log=C:\\logs\\setup.log", L"C:\\logs\\setup.log"},
      {L"\"--log=C:\\My Logs\\a b.log\" --silent", L"C:\\My Logs\\a b.log"},
      {L"--log=\"C:\\My Logs\\a.log\"", L"C:\\My Logs\\a.log"},
      {L"/x--log=setup.log", L"setup.log"},
      {L"--log= --log=second.log --log=third.log", L"second.log"},
      {L"--log=--log=x", L"--log=x"},
      {L"--log=C:\\--silent.log", L"C:\\--silent.log"},
      {L"--LOG=C:\\x.log --Log=y", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    SplitCommandLine split(c.commandLine);
    ASSERT_NE(split.argv, nullptr);
    CommandLineOptions options = ScanArguments(split.argc, split.argv);
    if (c.logFile == nullptr) {
      EXPECT_EQ(options.logFile, nullptr);
    } else {
      ASSERT_NE(options.logFile, nullptr);
      EXPECT_EQ(std::wstring(options.logFile), std::wstring(c.logFile));
    }
  }
  // A log's text switches on what it holds, as every argument does.
  SplitCommandLine both(L"--log=C:\\--silent.log");
  EXPECT_EQ(ScanArguments(both.argc, both.argv).unattended, 1);
}

}  // namespace
