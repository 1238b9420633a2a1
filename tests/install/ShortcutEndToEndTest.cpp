// Shortcuts of unattended installs end to end: the links in the prefix's desktop and Programs
// folders, loaded back through the shell link object and started as the shell starts them.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include "support/Distribution.h"
#include "support/FileSystem.h"
#include "support/InstallTraces.h"
#include "support/SetupProcess.h"

namespace {

using namespace testing_support;

constexpr DWORD kUnattendedSucceeded = 1;

const wchar_t kClassicSwitches[] =
    L"--classic-omnibox --classic-omnibox-border --compact-ui "
    L"--disable-features=DownloadBubble,TabHoverCards,PowerBookmarksSidePanel "
    L"--quorvella-tab-options=v60 --compact-tab-ui";

std::wstring LinkIn(int csidl) {
  wchar_t path[MAX_PATH] = {};
  EXPECT_EQ(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path), S_OK) << csidl;
  return std::wstring(path) + L"\\Quorvella.lnk";
}

const int kCurrentUserFolders[] = {CSIDL_DESKTOPDIRECTORY, CSIDL_PROGRAMS};
const int kAllUsersFolders[] = {CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_PROGRAMS};

// Starts the link as the shell does and returns the command line the stub browser recorded,
// without the program's own name.
std::wstring LaunchAndReadArguments(const std::wstring& link, const std::wstring& browser) {
  std::wstring record = browser + L".cmdline.txt";
  DeleteFileW(record.c_str());
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpFile = link.c_str();
  info.nShow = SW_SHOWNORMAL;
  EXPECT_TRUE(ShellExecuteExW(&info)) << "error " << GetLastError();
  if (info.hProcess != nullptr) {
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 20000), WAIT_OBJECT_0);
    CloseHandle(info.hProcess);
  }
  for (int tries = 0; tries < 200 && !IsFile(record); ++tries) Sleep(50);
  if (!IsFile(record)) {
    ADD_FAILURE() << "the browser was not started by " << Narrow(link);
    return L"<not started>";
  }
  std::wstring commandLine = ReadUtf16File(record);
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(commandLine.c_str(), &count);
  std::wstring arguments;
  if (argv == nullptr || count < 1) return L"<unreadable: " + commandLine + L">";
  EXPECT_EQ(_wcsicmp(argv[0], browser.c_str()), 0) << Narrow(argv[0]);
  for (int i = 1; i < count; ++i) arguments += (i > 1 ? L" " : L"") + std::wstring(argv[i]);
  LocalFree(argv);
  return arguments;
}

class ShortcutTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    RemoveLinks();
    root_ = FreshTestFolder();
    distribution_ = MakeDistribution(root_ + L"\\dist");
  }
  void TearDown() override {
    RemoveLinks();
    CoUninitialize();
  }
  static void RemoveLinks() {
    for (const int* folders : {kCurrentUserFolders, kAllUsersFolders}) {
      for (int i = 0; i < 2; ++i) DeleteFileW(LinkIn(folders[i]).c_str());
    }
  }

  void Install(const std::wstring& target, const std::wstring& options) {
    // The folder comes first: "--system-level" before it would choose the default folder.
    SetupOutcome outcome = RunSetup(L"--silent \"--path=" + target + L"\" --no_registry_writes " +
                                        options,
                                    distribution_.folder);
    ASSERT_EQ(outcome.exitCode, kUnattendedSucceeded);
  }

  // Both links of one scope point at the installed browser with these arguments, and starting
  // each one starts it with them.
  void ExpectLinks(const int (&folders)[2], const std::wstring& target,
                   const std::wstring& arguments) {
    std::wstring browser = target + L"\\chrome.exe";
    for (int csidl : folders) {
      std::wstring path = LinkIn(csidl);
      SCOPED_TRACE(Narrow(path));
      LinkSeen link = LoadLink(path);
      ASSERT_TRUE(link.loaded);
      EXPECT_EQ(_wcsicmp(link.target.c_str(), browser.c_str()), 0) << Narrow(link.target);
      EXPECT_EQ(link.description, L"Quorvella Web Browser");
      EXPECT_EQ(link.arguments, arguments);
      EXPECT_EQ(LaunchAndReadArguments(path, browser), arguments);
    }
  }

  static void ExpectNoLinks(const int (&folders)[2]) {
    for (int csidl : folders) EXPECT_FALSE(PathExists(LinkIn(csidl))) << Narrow(LinkIn(csidl));
  }

  std::wstring root_;
  Distribution distribution_;
};

TEST_F(ShortcutTest, EachModeCombinationGivesItsArguments) {
  const struct {
    const wchar_t* options;
    std::wstring arguments;
  } cases[] = {
      {L"", L""},
      {L"--stillwren", L"--stillwren-quorvella"},
      {L"--classic_theme", kClassicSwitches},
      {L"--classic_theme --stillwren", std::wstring(L"--stillwren-quorvella ") + kClassicSwitches},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.options));
    std::wstring target = root_ + L"\\Browser \u00e9 " + std::to_wstring(index++);
    ASSERT_NO_FATAL_FAILURE(Install(target, L"--shortcuts " + std::wstring(c.options)));
    ExpectLinks(kCurrentUserFolders, target, c.arguments);
    ExpectNoLinks(kAllUsersFolders);
    RemoveLinks();
  }
}

TEST_F(ShortcutTest, SystemLevelLinksGoToTheAllUsersFolders) {
  std::wstring target = root_ + L"\\Quorvella";
  ASSERT_NO_FATAL_FAILURE(Install(target, L"--system-level --shortcuts --stillwren"));
  ExpectLinks(kAllUsersFolders, target, L"--stillwren-quorvella");
  ExpectNoLinks(kCurrentUserFolders);
}

TEST_F(ShortcutTest, ASecondInstallReplacesTheLinksAndLeavesOtherFilesAlone) {
  std::wstring desktop = LinkIn(CSIDL_DESKTOPDIRECTORY);
  std::wstring neighbour = desktop.substr(0, desktop.rfind(L'\\')) + L"\\Quorvella notes.txt";
  WriteTextFile(neighbour, "someone else's file");
  std::wstring first = root_ + L"\\first";
  std::wstring second = root_ + L"\\second";
  ASSERT_NO_FATAL_FAILURE(Install(first, L"--shortcuts --stillwren --classic_theme"));
  ASSERT_NO_FATAL_FAILURE(Install(second, L"--shortcuts"));
  ExpectLinks(kCurrentUserFolders, second, L"");
  EXPECT_EQ(ReadTextFile(neighbour), "someone else's file");
  DeleteFileW(neighbour.c_str());
}

TEST_F(ShortcutTest, WithoutTheOptionNoLinkIsMade) {
  ASSERT_NO_FATAL_FAILURE(Install(root_ + L"\\Quorvella", L"--stillwren --classic_theme"));
  ASSERT_NO_FATAL_FAILURE(
      Install(root_ + L"\\everywhere", L"--system-level --stillwren --classic_theme"));
  ExpectNoLinks(kCurrentUserFolders);
  ExpectNoLinks(kAllUsersFolders);
}

}  // namespace
