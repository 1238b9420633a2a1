// The setup program started as a separate process: unattended mode's command-line errors and
// the interactive window.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "support/Distribution.h"
#include "support/FileSystem.h"
#include "support/InstallTraces.h"
#include "support/InstallRecord.h"
#include "support/SetupProcess.h"

namespace {

using namespace testing_support;

// No folder on the command line and no registered install to upgrade: the run cannot be used.
TEST(StartupTest, SilentWithoutAFolderSaysSoAndExitsFive) {
  RemoveRegistration();
  std::wstring folder = FreshTestFolder();
  Distribution distribution = MakeDistribution(folder);
  for (const wchar_t* arguments : {L"--silent", L"--silent --path=", L"--path= --silent --shortcuts"}) {
    SCOPED_TRACE(Narrow(arguments));
    SetupOutcome outcome =
        RunSetup(arguments, distribution.folder, {{kSetupCaption, kNoFolderText}});
    EXPECT_EQ(outcome.exitCode, 5u);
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

// The default install folder of "--system-level"; tests remove what they install there.
std::wstring DefaultInstallFolder() {
  wchar_t programFiles[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, programFiles);
  return std::wstring(programFiles) + L"\\Quorvella";
}

// Which folder receives the install: the first folder source on the command line wins.
TEST(StartupTest, TheFirstFolderSourceWins) {
  std::wstring folder = FreshTestFolder();
  Distribution distribution = MakeDistribution(folder + L"\\dist");
  std::wstring onD = L"D:\\quorvella-tests\\StartupTest";
  CreateFolders(onD);
  DeleteTestTree(onD);
  std::wstring a = folder + L"\\A", b = folder + L"\\B";
  const struct {
    std::wstring arguments;
    std::wstring installedInto;
  } cases[] = {
      {L"--silent --no_registry_writes --path=" + onD + L"\\Apps\\Q", onD + L"\\Apps\\Q"},
      {L"--path=" + a + L" --path=" + b + L" --silent --no_registry_writes", a},
      {L"--no_registry_writes --path=" + b + L" --system-level --silent", b},
      {L"--silent --no_registry_writes --system-level", DefaultInstallFolder()},
      {L"--no_registry_writes --system-level --path=" + a + L" --silent", DefaultInstallFolder()},
  };
  RemoveInstallFolder(DefaultInstallFolder());
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.arguments));
    SetupOutcome outcome = RunSetup(c.arguments, distribution.folder);
    EXPECT_EQ(outcome.exitCode, 1u);
    EXPECT_EQ(ListTree(c.installedInto), InstalledTree());
    if (c.installedInto == DefaultInstallFolder()) {
      EXPECT_FALSE(PathExists(a + L"\\chrome.exe")) << "a later --path= must be ignored";
      RemoveInstallFolder(DefaultInstallFolder());
    } else {
      DeleteTestTree(c.installedInto);
    }
  }
  DeleteTestTree(onD);
}

// Points the prefix's Program Files folder elsewhere for the lifetime of the object.
class ProgramFilesOverride {
 public:
  explicit ProgramFilesOverride(const std::wstring& folder) {
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion", 0,
                  KEY_QUERY_VALUE | KEY_SET_VALUE, &key_);
    DWORD size = sizeof saved_;
    RegQueryValueExW(key_, L"ProgramFilesDir", nullptr, nullptr, reinterpret_cast<BYTE*>(saved_), &size);
    Set(folder.c_str());
  }
  ~ProgramFilesOverride() {
    Set(saved_);
    RegCloseKey(key_);
  }

 private:
  void Set(const wchar_t* folder) {
    RegSetValueExW(key_, L"ProgramFilesDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder),
                   static_cast<DWORD>((wcslen(folder) + 1) * sizeof(wchar_t)));
  }
  HKEY key_ = nullptr;
  wchar_t saved_[MAX_PATH] = {};
};

// A default install folder that cannot be built whole is no folder at all: a cut text would
// name another folder.
TEST(StartupTest, ADefaultFolderThatDoesNotFitIsNoFolder) {
  std::wstring folder = FreshTestFolder();
  Distribution distribution = MakeDistribution(folder + L"\\dist");
  // 255 characters: with "\\Quorvella" the folder would pass 259.
  std::wstring longProgramFiles = folder + L"\\" + std::wstring(254 - folder.size(), L'p');
  CreateFolders(longProgramFiles);
  {
    ProgramFilesOverride programFiles(longProgramFiles);
    wchar_t seen[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, seen);
    ASSERT_EQ(Narrow(seen), Narrow(longProgramFiles)) << "the override has no effect";
    SetupOutcome outcome = RunSetup(L"--silent --no_registry_writes --system-level",
                                    distribution.folder, {{kSetupCaption, kNoFolderText}});
    EXPECT_EQ(outcome.exitCode, 5u);
  }
  EXPECT_EQ(ListTree(longProgramFiles).size(), 0u) << "nothing may be installed into a cut folder";
}

// Options are case-sensitive: without the exact "--silent" the window opens.
TEST(StartupTest, OptionsInOtherCaseSwitchNothingOn) {
  std::wstring folder = FreshTestFolder();
  SetupProcess setup(L"--SILENT --Path=C:\\X", folder);
  HWND window = setup.WaitForWindow(L"MyWindowClass");
  ASSERT_NE(window, nullptr);
  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(setup.WaitForExit());
  EXPECT_EQ(setup.ExitCode(), 0u);
  EXPECT_FALSE(PathExists(L"C:\\X"));
}

}  // namespace
