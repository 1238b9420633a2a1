// The setup program started as a separate process: unattended mode's command-line errors and
// the interactive window.
#include <windows.h>

#include <gtest/gtest.h>

#include "support/Distribution.h"
#include "support/FileSystem.h"
#include "support/SetupProcess.h"

namespace {

using namespace testing_support;

const wchar_t kNoPathText[] =
    L"Failed to specify a valid path for unattended mode. Please provide a valid path and try "
    L"again.";

TEST(StartupTest, SilentWithoutAFolderSaysSoAndExitsZero) {
  std::wstring folder = FreshTestFolder();
  Distribution distribution = MakeDistribution(folder);
  for (const wchar_t* arguments : {L"--silent", L"--silent --path=", L"--path= --silent --shortcuts"}) {
    SCOPED_TRACE(Narrow(arguments));
    SetupOutcome outcome =
        RunSetup(arguments, distribution.folder, {{kSetupCaption, kNoPathText, L"error"}});
    EXPECT_EQ(outcome.exitCode, 0u);
  }
  EXPECT_EQ(ListTree(folder).size(), 1 + PayloadTree().size() + 1) << "the distribution changed";
}

TEST(StartupTest, NoArgumentsOpensTheSetupWindowAndClosingItExitsZero) {
  std::wstring folder = FreshTestFolder();
  SetupProcess setup(L"", folder);
  HWND window = setup.WaitForWindow(L"MyWindowClass");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Narrow(WindowText(window)), "Quorvella Setup");
  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(setup.WaitForExit());
  EXPECT_EQ(setup.ExitCode(), 0u);
  EXPECT_TRUE(setup.UnansweredBoxes().empty());
}

}  // namespace
