// Ten unattended installs in a row, alternating the scope, the folder and the link options,
// in the prefix's real registry and profile folders: after each, one client layout under the
// scope's root and none under the other, one pair of links per scope pointing at the scope's
// latest folder, and another program's keys, values and files untouched.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "registry/ExpectedLayout.h"
#include "registry/RegistryTree.h"
#include "support/Distribution.h"
#include "support/FileSystem.h"
#include "support/InstallRecord.h"
#include "support/InstallTraces.h"
#include "support/SetupProcess.h"
#include "support/UnattendedExitCodes.h"

namespace {

using namespace registry_test;

// Seeded in the StartMenuInternet list, where the install registers its own client, so a removal
// that takes too much there would show.
const wchar_t kOtherClient[] = L"SOFTWARE\\Clients\\StartMenuInternet\\Other Test Browser";
const wchar_t kOtherUninstall[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\OtherTestApplication";
const wchar_t kOtherApplication[] = L"OtherTestApplication";
// Put into all four link folders, so that a link cleanup that deletes more than its own files is
// noticed.
const wchar_t kOtherFile[] = L"other-program-note.txt";

std::wstring Folder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

// The link folders of each scope: [0] all users, [1] current user.
const std::vector<int> kLinkFolders[2] = {
    {CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_PROGRAMS},
    {CSIDL_DESKTOPDIRECTORY, CSIDL_PROGRAMS},
};

// The files at the top of a folder (the Programs folder also holds other programs' folders).
std::vector<std::wstring> TopFiles(const std::wstring& folder) {
  std::vector<std::wstring> names;
  // ListTree gives paths relative to the folder, with a trailing backslash on folders. "note.txt"
  // is kept, while "Sub\" and "Sub\note.txt" both contain a backslash and are dropped.
  for (const std::wstring& entry : testing_support::ListTree(folder)) {
    if (entry.find(L'\\') == std::wstring::npos) names.push_back(entry);
  }
  return names;
}

// No registry sandbox here: the fixture seeds and clears real keys and profile folders, so the
// same cleanup runs before and after the test.
class RepeatedInstallTest : public testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // Traces left by a run that was cut short would otherwise count as results of the first
    // install.
    Clean();
    root_ = testing_support::FreshTestFolder();
    distribution_ = testing_support::MakeDistribution(root_ + L"\\dist");
    // Both roots are seeded because the runs alternate between them, and an install in one scope
    // also removes the client key of the other.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      SetText(root, std::wstring(kOtherClient) + L"\\shell\\open\\command", nullptr,
              L"\"C:\\Other\\other.exe\"");
      SetText(root, kRegisteredApplicationsKey, kOtherApplication, L"Software\\Other\\Capabilities");
      SetText(root, kOtherUninstall, L"DisplayName", L"Other Test Application");
    }
    for (int csidl : {CSIDL_DESKTOPDIRECTORY, CSIDL_PROGRAMS, CSIDL_COMMON_DESKTOPDIRECTORY,
                      CSIDL_COMMON_PROGRAMS}) {
      testing_support::WriteTextFile(Folder(csidl) + L"\\" + kOtherFile, "another program's");
    }
  }
  void TearDown() override {
    Clean();
    CoUninitialize();
  }

  // The install's traces and the other program's seeded ones.
  static void Clean() {
    testing_support::RemoveRegistration();
    testing_support::RemoveLinks();
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      DeleteTree(root, kOtherClient);
      DeleteTree(root, kOtherUninstall);
      // Only the value goes, as the key is a list shared with other programs.
      RegDeleteKeyValueW(root, kRegisteredApplicationsKey, kOtherApplication);
    }
    for (int csidl : {CSIDL_DESKTOPDIRECTORY, CSIDL_PROGRAMS, CSIDL_COMMON_DESKTOPDIRECTORY,
                      CSIDL_COMMON_PROGRAMS}) {
      DeleteFileW((Folder(csidl) + L"\\" + kOtherFile).c_str());
    }
  }

  std::wstring root_;
  testing_support::Distribution distribution_;
};

TEST_F(RepeatedInstallTest, TenAlternatingInstallsLeaveOneLayoutOneLinkPairPerScopeAndForeignState) {
  // Each set asks for shortcuts, since the link checks below expect a link after every run.
  const wchar_t* options[] = {L" --shortcuts --stillwren", L" --shortcuts --classic_theme",
                              L" --shortcuts", L" --shortcuts --stillwren --classic_theme"};
  // An entry stays empty until its scope has been installed for the first time.
  std::wstring latestTarget[2];  // [0] all users, [1] current user
  for (int run = 0; run < 10; ++run) {
    bool perUser = run % 2 == 0;
    // Scope changes every run, the folder every second one: run 0 is per user into A, run 1 all
    // users into A, run 2 per user into B, run 3 all users into B. Each scope thus moves to the
    // other folder at each of its installs.
    std::wstring target = root_ + (run % 4 < 2 ? L"\\Quorvella A" : L"\\Quorvella B");
    SCOPED_TRACE(testing::Message() << "run " << run << (perUser ? " per user" : " all users")
                                    << " into " << Narrow(target));
    // "--path=" first: a "--system-level" in front of it would choose the default folder.
    std::wstring arguments = L"--silent \"--path=" + target + L"\"" +
                             (perUser ? L"" : L" --system-level") + options[run % 4];
    testing_support::SetupOutcome outcome = testing_support::RunSetup(arguments, distribution_.folder);
    ASSERT_TRUE(outcome.exited);
    ASSERT_EQ(outcome.exitCode, testing_support::kExitSucceeded);
    // The bool serves as index: false is 0, all users, and true is 1, current user.
    latestTarget[perUser] = target;

    HKEY scopeRoot = perUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    HKEY otherRoot = perUser ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    EXPECT_TRUE(SameLines(ReadTree(scopeRoot, kClientKey), ExpectedClient(target)));
    EXPECT_FALSE(KeyExists(otherRoot, kClientKey)) << "the other scope's client key stayed";
    EXPECT_TRUE(SameLines(ReadTree(scopeRoot, kUninstallKey), ExpectedUninstall(target)));
    // Checked after per-user runs only; after an all-users run nothing is asserted about the
    // current user's uninstall entry.
    if (perUser) {
      EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    }

    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      EXPECT_TRUE(SameLines(ReadTree(root, kOtherClient),
                            {L"shell\\open\\command|@|REG_SZ|\"C:\\Other\\other.exe\""}));
      EXPECT_TRUE(SameLines(ReadTree(root, kOtherUninstall),
                            {L"|DisplayName|REG_SZ|Other Test Application"}));
      // The list also holds values of other programs, so the seeded line is searched for instead
      // of comparing the whole key.
      Lines applications = ReadTree(root, kRegisteredApplicationsKey);
      EXPECT_NE(std::find(applications.begin(), applications.end(),
                          L"|OtherTestApplication|REG_SZ|Software\\Other\\Capabilities"),
                applications.end());
    }
    // Links of both scopes are checked after every run. After run 2 the current user's point into
    // B, while those for all users still point into A from run 1.
    for (int scope = 0; scope < 2; ++scope) {
      if (latestTarget[scope].empty()) continue;
      for (int csidl : kLinkFolders[scope]) {
        std::wstring folder = Folder(csidl);
        // The comparison includes the order, which relies on ListTree placing "other" before
        // "Quorvella" regardless of case.
        EXPECT_EQ(TopFiles(folder), (std::vector<std::wstring>{kOtherFile, L"Quorvella.lnk"}))
            << Narrow(folder);
        EXPECT_EQ(Narrow(testing_support::LoadLink(folder + L"\\Quorvella.lnk").target),
                  Narrow(latestTarget[scope] + L"\\chrome.exe"));
      }
    }
    // The folder may hold an earlier install, as A does in run 1; the exact comparison shows that
    // nothing extra is left from it.
    EXPECT_EQ(testing_support::ListTree(target), testing_support::InstalledTree());
    // A fatal failure inside a called helper returns only from that helper, so the loop must be
    // ended here.
    if (HasFatalFailure()) return;
  }
}

}  // namespace
