// The check of an install for all users in this process, with the registry in a sandbox and the
// all-users desktop and Programs folders pointed at scratch folders: which place it names for a
// standard user, that an administrator passes, and that it changes nothing.
#include <windows.h>
#include <shlobj.h>

#include <memory>

#include <gtest/gtest.h>

#include "install/checks/AllUsersRights.h"
#include "registry/ExpectedLayout.h"
#include "registry/RegisterBrowser.h"
#include "registry/RegistryTree.h"
#include "support/FileSystem.h"
#include "support/RegistryProtection.h"
#include "support/RegistrySandbox.h"
#include "support/StandardUser.h"

namespace {

using namespace registry_test;
using testing_support::CreateFolders;
using testing_support::FreshTestFolder;
using testing_support::IsDirectory;
using testing_support::ListTree;
using testing_support::RegistrySandbox;
using testing_support::ScopedProtectedKeys;
using testing_support::ScopedStandardUser;
using testing_support::KeysProtected;

const wchar_t kShellFolders[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const wchar_t kFontsKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

class AllUsersRightsTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = FreshTestFolder();
    desktop_ = root_ + L"\\Public Desktop";
    programs_ = root_ + L"\\Common Programs";
    CreateFolders(desktop_);
    CreateFolders(programs_);
    ASSERT_NO_FATAL_FAILURE(PointAllUsersFolders(desktop_, programs_));
    // What a Windows installation holds below HKEY_LOCAL_MACHINE before any install.
    for (const wchar_t* key : {L"Software\\Classes", L"SOFTWARE\\Clients\\StartMenuInternet",
                               L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                               kFontsKey}) {
      CreateKeyPath(HKEY_LOCAL_MACHINE, key);
    }
  }

  // Points the all-users desktop and Programs folders at these paths (missing ones included)
  // and checks that the shell answers with them.
  void PointAllUsersFolders(const std::wstring& desktop, const std::wstring& programs) {
    SetText(HKEY_LOCAL_MACHINE, kShellFolders, L"Common Desktop", desktop);
    SetText(HKEY_LOCAL_MACHINE, kShellFolders, L"Common Programs", programs);
    for (int csidl : {CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_PROGRAMS}) {
      wchar_t path[MAX_PATH] = {};
      HRESULT found = SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
      const std::wstring& want = csidl == CSIDL_COMMON_DESKTOPDIRECTORY ? desktop : programs;
      if (IsDirectory(want)) {
        ASSERT_EQ(found, S_OK);
        ASSERT_EQ(_wcsicmp(path, want.c_str()), 0) << Narrow(path);
      } else {
        ASSERT_TRUE(FAILED(found)) << "a missing folder was found: " << Narrow(path);
      }
    }
  }

  // Everything below the three roots and in the scratch folders, to show that a check changed
  // nothing. Left out: what the shell's folder lookups record of their own (Wine's, as Windows',
  // note the folders they found).
  std::vector<std::wstring> State() const {
    std::vector<std::wstring> state;
    const std::wstring shellNotes[] = {
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders|",
        L"Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList|"};
    for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      for (const std::wstring& line : ReadTree(realUser_.Get(), sandbox_.ScratchPath(root))) {
        bool shellNote = false;
        for (const std::wstring& note : shellNotes) {
          shellNote = shellNote || _wcsnicmp(line.c_str(), note.c_str(), note.size()) == 0;
        }
        if (!shellNote) state.push_back(line);
      }
    }
    for (const std::wstring& entry : ListTree(root_)) state.push_back(entry);
    return state;
  }

  // The check as a run makes it, on the install folder the run resolved.
  AllUsersRights Check(const InstallRequest& request, bool standardUser) {
    std::vector<std::wstring> before = State();
    std::unique_ptr<ResolvedFolder> target(new ResolvedFolder);
    EXPECT_EQ(ResolveFolder(request.targetFolder, target.get()), static_cast<DWORD>(ERROR_SUCCESS));
    AllUsersRights rights;
    if (standardUser) {
      ScopedStandardUser user;
      EXPECT_TRUE(user.Active());
      rights = CheckAllUsersRights(request, *target);
    } else {
      rights = CheckAllUsersRights(request, *target);
    }
    EXPECT_EQ(State(), before) << "the check changed something";
    return rights;
  }

  static InstallRequest Request(bool registry, bool font, bool shortcuts) {
    InstallRequest request;
    request.targetFolder = L"C:\\Program Files\\Quorvella";
    request.perUser = false;
    request.noRegistryWrites = !registry;
    request.installEmojiFont = font;
    request.createShortcuts = shortcuts;
    return request;
  }

  RegistrySandbox sandbox_;
  RegKey realUser_ = OpenRealCurrentUser();
  std::wstring root_;
  std::wstring desktop_;
  std::wstring programs_;
};

TEST_F(AllUsersRightsTest, AnAdministratorMayWriteEveryPlaceOnAFreshMachineAndOverAnEarlierInstall) {
  const InstallRequest everything = Request(true, true, true);
  for (bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "over an earlier install" : "a fresh machine");
    if (earlier) {
      CreateKeyPath(HKEY_LOCAL_MACHINE, kRegisteredApplicationsKey);
      RegisterBrowser(L"C:\\Earlier", kAllUsersRoots, nullptr);
    }
    AllUsersRights rights = Check(everything, false);
    EXPECT_TRUE(rights.Allowed()) << rights.error << " " << Narrow(rights.place);
    EXPECT_EQ(Narrow(rights.place), "");
  }
}

// Under Wine a standard user's file writes succeed, so its folders pass; HKEY_LOCAL_MACHINE's keys
// are protected as Windows protects them.
TEST_F(AllUsersRightsTest, AStandardUserIsRefusedTheFirstProtectedKeyTheInstallWouldWrite) {
  const struct {
    const char* what;
    InstallRequest request;
    bool earlierInstall;
    std::vector<std::wstring> protectedKeys;
    std::wstring refused;  // empty: allowed
  } cases[] = {
      {"a fresh machine", Request(true, false, false), false, {L"SOFTWARE"},
       L"HKEY_LOCAL_MACHINE\\Software\\Classes\\QuorvellaHTM"},
      {"an earlier install's keys", Request(true, false, false), true,
       {L"SOFTWARE"}, L"HKEY_LOCAL_MACHINE\\Software\\Classes\\QuorvellaHTM"},
      {"only the client's list of installed browsers", Request(true, false, false), false,
       {L"SOFTWARE\\Clients\\StartMenuInternet"},
       L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Clients\\StartMenuInternet\\Quorella"},
      {"only an earlier client's capabilities", Request(true, false, false), true,
       {kClientKey + std::wstring(L"\\Capabilities")},
       L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Clients\\StartMenuInternet\\Quorella\\Capabilities"},
      {"only Default Programs' list", Request(true, false, false), true,
       {kRegisteredApplicationsKey}, L"HKEY_LOCAL_MACHINE\\SOFTWARE\\RegisteredApplications"},
      {"the font list without registry writes", Request(false, true, false), false,
       {L"SOFTWARE"}, L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"},
      {"shortcuts alone", Request(false, false, true), false, {L"SOFTWARE"},
       L""},
      {"no registry writes and no font", Request(false, false, false), false, {L"SOFTWARE"}, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteTree(HKEY_LOCAL_MACHINE, kClientKey);
    DeleteTree(HKEY_LOCAL_MACHINE, kClassesProgIdKey);
    DeleteTree(HKEY_LOCAL_MACHINE, kUninstallKey);
    DeleteTree(HKEY_LOCAL_MACHINE, kRegisteredApplicationsKey);
    if (c.earlierInstall) {
      CreateKeyPath(HKEY_LOCAL_MACHINE, kRegisteredApplicationsKey);
      RegisterBrowser(L"C:\\Earlier", kAllUsersRoots, nullptr);
    }
    ScopedProtectedKeys protection(HKEY_LOCAL_MACHINE, c.protectedKeys);
    AllUsersRights rights = Check(c.request, true);
    EXPECT_EQ(Narrow(rights.place), Narrow(c.refused));
    EXPECT_EQ(rights.error, c.refused.empty() ? static_cast<DWORD>(ERROR_SUCCESS)
                                              : static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
}

// Default Programs' list is opened, never created: where it is missing the install writes
// nothing there and needs no right to create it, even below a protected SOFTWARE key.
TEST_F(AllUsersRightsTest, AMissingRegisteredApplicationsKeyNeedsNoRights) {
  DeleteTree(HKEY_LOCAL_MACHINE, kRegisteredApplicationsKey);
  ScopedProtectedKeys protection(HKEY_LOCAL_MACHINE, {L"SOFTWARE"}, KeysProtected::kListedOnly);
  AllUsersRights rights = Check(Request(true, false, false), true);
  EXPECT_TRUE(rights.Allowed()) << Narrow(rights.place);
  CreateKeyPath(HKEY_LOCAL_MACHINE, kRegisteredApplicationsKey);
  ScopedProtectedKeys list(HKEY_LOCAL_MACHINE, {kRegisteredApplicationsKey});
  rights = Check(Request(true, false, false), true);
  EXPECT_EQ(Narrow(rights.place), "HKEY_LOCAL_MACHINE\\SOFTWARE\\RegisteredApplications");
}

// A folder that cannot be opened (missing here) is decided by the token: refused for a standard
// user, allowed for an administrator, whose link save then fails and is reported as such.
TEST_F(AllUsersRightsTest, AFolderThatCannotBeCheckedIsDecidedByTheToken) {
  const std::wstring missing = root_ + L"\\Missing Programs";
  ASSERT_NO_FATAL_FAILURE(PointAllUsersFolders(desktop_, missing));
  const InstallRequest shortcuts = Request(false, false, true);
  AllUsersRights standardUser = Check(shortcuts, true);
  EXPECT_EQ(standardUser.error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(Narrow(standardUser.place), "the Start menu's Programs folder of all users");
  AllUsersRights administrator = Check(shortcuts, false);
  EXPECT_TRUE(administrator.Allowed()) << Narrow(administrator.place);
}

// The folder that will hold the install folder comes first: the install makes its work folders
// there before it writes anything else. On a drive that does not exist (no test maps J:) it
// cannot be opened, so the token decides, before any of the protected keys is looked at.
TEST_F(AllUsersRightsTest, TheFolderThatHoldsTheInstallFolderIsCheckedFirst) {
  InstallRequest request = Request(true, true, true);
  request.targetFolder = L"J:\\Apps\\Quorvella";
  {
    ScopedProtectedKeys protection(HKEY_LOCAL_MACHINE, {L"SOFTWARE"});
    AllUsersRights standardUser = Check(request, true);
    EXPECT_EQ(standardUser.error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Narrow(standardUser.place), "J:\\");
  }
  AllUsersRights administrator = Check(request, false);
  EXPECT_TRUE(administrator.Allowed()) << Narrow(administrator.place);
}

TEST_F(AllUsersRightsTest, AnInstallForTheCurrentUserIsNotChecked) {
  ScopedProtectedKeys protection(HKEY_LOCAL_MACHINE, {L"SOFTWARE"});
  InstallRequest request = Request(true, true, true);
  request.perUser = true;
  AllUsersRights rights = Check(request, true);
  EXPECT_TRUE(rights.Allowed()) << Narrow(rights.place);
}

}  // namespace
