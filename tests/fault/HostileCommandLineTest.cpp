// Hostile command lines, passed raw through CreateProcessW: setup must end with one of its
// documented outcomes (the window, the missing-folder message, a refusal for its reason, an
// install), with its exit code, in time, and touch nothing but the folder it installs into.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/Distribution.h"
#include "support/FileSystem.h"
#include "support/InstallRecord.h"
#include "support/InstallTraces.h"
#include "support/SetupProcess.h"
#include "support/UnattendedExitCodes.h"

namespace {

using namespace testing_support;

enum class Outcome {
  kWindow,         // interactive: the setup window opens; closing it exits with 0
  kNoFolderBox,    // unattended without a folder: its message, exit code 5
  kRefusedBox,     // unattended with a folder it refuses: the refusal box for `reason`, exit code 5
  kInstalled,      // unattended install into `installedInto`, exit code 1
};

struct HostileCase {
  const char* what;
  std::wstring arguments;
  Outcome outcome;
  std::wstring installedInto = L"";
  const wchar_t* reason = L"";  // with kRefusedBox: why the box says the folder was refused
};

const wchar_t kTooLong[] = L"the path is too long. It may have at most 243 characters.";
const wchar_t kBadCharacters[] =
    L"the path holds characters that a Windows path cannot hold (< > : \" | ? * or control "
    L"characters).";
const wchar_t kDriveRoot[] = L"it is the root of a drive or network share.";

std::wstring Repeat(const std::wstring& piece, size_t times) {
  std::wstring text;
  text.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

class HostileCommandLineTest : public testing::Test {
 protected:
  void SetUp() override {
    // Without a registered install, "--silent" alone has no folder.
    RemoveRegistration();
    root_ = FreshTestFolder();
    distribution_ = MakeDistribution(root_ + L"\\dist");
  }

  // Runs one case and checks its outcome and that nothing else under the test folder changed.
  void Check(const HostileCase& c) {
    SCOPED_TRACE(testing::Message() << c.what << " (" << c.arguments.size() << " characters)");
    std::vector<std::wstring> before = ListTree(root_);
    switch (c.outcome) {
      case Outcome::kWindow: {
        SetupProcess setup(c.arguments, distribution_.folder);
        HWND window = setup.WaitForWindow(L"MyWindowClass");
        ASSERT_NE(window, nullptr) << "no setup window";
        PostMessageW(window, WM_CLOSE, 0, 0);
        ASSERT_TRUE(setup.WaitForExit()) << "setup did not end after its window closed";
        EXPECT_EQ(setup.ExitCode(), 0u);
        for (const MessageBoxSeen& box : setup.UnansweredBoxes()) {
          ADD_FAILURE() << "unexpected message box: " << Narrow(box.text);
        }
        break;
      }
      case Outcome::kNoFolderBox: {
        SetupOutcome outcome =
            RunSetup(c.arguments, distribution_.folder, {{kSetupCaption, kNoFolderText}});
        EXPECT_EQ(outcome.exitCode, kExitRefused);
        break;
      }
      case Outcome::kRefusedBox: {
        // The reason closes the box's first line, after the folder's closing quote.
        std::wstring reason =
            std::wstring(L"\": ") + c.reason + L"\nPlease choose another folder and try again.";
        SetupOutcome outcome =
            RunSetup(c.arguments, distribution_.folder, {{kSetupCaption, reason, IDOK, true}});
        EXPECT_EQ(outcome.exitCode, kExitRefused);
        break;
      }
      case Outcome::kInstalled: {
        SetupOutcome outcome = RunSetup(c.arguments, distribution_.folder);
        EXPECT_EQ(outcome.exitCode, kExitSucceeded);
        EXPECT_EQ(ListTree(c.installedInto), InstalledTree());
        DeleteTestTree(c.installedInto);
        break;
      }
    }
    EXPECT_EQ(ListTree(root_), before) << "something outside the install folder changed";
  }

  std::wstring root_;
  Distribution distribution_;
};

TEST_F(HostileCommandLineTest, EveryLineEndsWithADocumentedOutcomeAndTouchesOnlyItsTarget) {
  const std::wstring target = root_ + L"\\target";
  const std::wstring quotedTarget = L"\"--path=" + target + L"\"";
  const std::wstring nonAscii = root_ + L"\\\u00dcn\u00efc\u00f6d\u00e9 \u4e16\u754c \U0001F642";
  const HostileCase cases[] = {
      {"an argument of 30,000 characters", L"--silent \"--path=" + root_ + L"\\" +
                                               std::wstring(30000, L'a') + L"\"",
       Outcome::kRefusedBox, L"", kTooLong},
      {"one argument repeating an option 3,000 times",
       L"--no_registry_writes \"--path=" + target + Repeat(L"--silent", 3000) + L"\"",
       Outcome::kRefusedBox, L"", kTooLong},
      {"10,000 arguments before the options", Repeat(L"x ", 10000) + L"--silent", Outcome::kNoFolderBox},
      {"10,000 empty arguments around an install",
       L"--silent --no_registry_writes " + quotedTarget + Repeat(L" \"\"", 10000),
       Outcome::kInstalled, target},
      {"empty strings and an empty --path=", L"\"\" \"\" --silent \"\" --path= \"\"",
       Outcome::kNoFolderBox},
      {"one empty argument", L"\"\"", Outcome::kWindow},
      {"a lone quote", L"\"", Outcome::kWindow},
      {"blanks and tabs only", L"  \t \t  ", Outcome::kWindow},
      {"quotes inside an option text", L"--sil\"ent\" --no_registry_writes " + quotedTarget,
       Outcome::kInstalled, target},
      {"an escaped quote inside the folder",
       L"--silent --no_registry_writes \"--path=" + root_ + L"\\a\\\"b\"", Outcome::kRefusedBox,
       L"", kBadCharacters},
      {"a backslash escaping the closing quote",
       L"--silent --no_registry_writes \"--path=" + root_ + L"\\dir\\\"", Outcome::kRefusedBox,
       L"", kBadCharacters},
      {"every option twice and a second folder",
       L"--silent --silent --no_registry_writes --no_registry_writes " + quotedTarget +
           L" \"--path=" + root_ + L"\\second\" --silent",
       Outcome::kInstalled, target},
      {"a folder that climbs to the drive root",
       L"--silent --no_registry_writes \"--path=" + root_ + L"\\x\\..\\..\\..\\..\"",
       Outcome::kRefusedBox, L"", kDriveRoot},
      {"a non-ASCII folder with a character outside the BMP",
       L"--silent --no_registry_writes \"--path=" + nonAscii + L"\"", Outcome::kInstalled,
       nonAscii},
      {"a look-alike option with a Cyrillic letter", L"--s\u0456lent " + quotedTarget,
       Outcome::kWindow},
  };
  for (const HostileCase& c : cases) {
    Check(c);
    if (HasFatalFailure()) return;
  }
  EXPECT_FALSE(PathExists(root_ + L"\\second"));
}

}  // namespace
