// The registration as read back from the registry: every key, value name, type and datum, and
// nothing else, for awkward folders, for each arrangement of roots, over an earlier
// registration, and when its two gates fail.
#include <windows.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "app/ExitCode.h"
#include "app/InstallMessages.h"
#include "common/WindowsVersion.h"
#include "install/InstallRun.h"
#include "registry/ExpectedLayout.h"
#include "registry/RegisterBrowser.h"
#include "registry/RegistryTree.h"
#include "support/Distribution.h"
#include "support/FileSystem.h"
#include "support/InstallRecord.h"
#include "support/MessageBoxRecorder.h"
#include "support/RecordedFailures.h"
#include "support/RegistryProtection.h"
#include "support/RegistrySandbox.h"
#include "support/StandardUser.h"

namespace {

using namespace registry_test;
using testing_support::FailureLine;
using testing_support::RecordedFailures;
using testing_support::RegistrySandbox;
using testing_support::ScopedProtectedKeys;
using testing_support::ScopedStandardUser;
using testing_support::ScopedVolatileKey;

// An empty root key, as ReadTree shows it.
const Lines kEmpty = {L"\\"};

// Scratch roots for one case, read back through the real HKEY_CURRENT_USER.
struct Scratch {
  Scratch() : realUser(OpenRealCurrentUser()) {}
  Lines Tree(HKEY root) const { return ReadTree(realUser.Get(), sandbox.ScratchPath(root)); }

  RegistrySandbox sandbox;
  RegKey realUser;
};

Lines ClassesRootLayout(const std::wstring& folder) {
  return Below(kProgIdKey, ExpectedProgId(folder));
}

TEST(RegisterBrowserTest, WritesTheWholeLayoutForFoldersWithBlanksAndOtherScripts) {
  const std::wstring folders[] = {
      L"C:\\Program Files\\Quorvella Br\u00f6wser \u6d4f\u89c8\u5668",
      L"D:\\Apps\\Quorvella\\",  // the trailing backslash is kept, so it doubles
  };
  for (const std::wstring& folder : folders) {
    SCOPED_TRACE(Narrow(folder));
    Scratch scratch;
    CreateKeyPath(HKEY_CURRENT_USER, kRegisteredApplicationsKey);

    RegisterBrowser(folder.c_str(), kPerUserRoots, nullptr);

    EXPECT_TRUE(SameLines(scratch.Tree(HKEY_CLASSES_ROOT), ClassesRootLayout(folder)));
    EXPECT_TRUE(SameLines(scratch.Tree(HKEY_CURRENT_USER), ExpectedRegistrationRoot(folder, true)));
    EXPECT_TRUE(SameLines(scratch.Tree(HKEY_LOCAL_MACHINE), kEmpty));
  }
}

TEST(RegisterBrowserTest, ATrailingBackslashDoublesInFrontOfTheExecutable) {
  Scratch scratch;
  RegisterBrowser(L"D:\\Apps\\Quorvella\\", kPerUserRoots, nullptr);
  Lines classesRoot = scratch.Tree(HKEY_CLASSES_ROOT);
  EXPECT_NE(std::find(classesRoot.begin(), classesRoot.end(),
                      L"QuorvellaHTM\\shell\\open\\command|@|REG_SZ|\"D:\\Apps\\Quorvella\\\\chrome.exe\" "
                      L"--single-argument %1"),
            classesRoot.end());
}

TEST(RegisterBrowserTest, RegisteredApplicationsFollowsTheScopeRoot) {
  const std::wstring folder = L"C:\\Quorvella";
  Scratch scratch;
  CreateKeyPath(HKEY_CURRENT_USER, kRegisteredApplicationsKey);
  CreateKeyPath(HKEY_LOCAL_MACHINE, kRegisteredApplicationsKey);

  RegisterBrowser(folder.c_str(), kPerUserWindows7Roots, nullptr);

  EXPECT_TRUE(SameLines(scratch.Tree(HKEY_CLASSES_ROOT), ClassesRootLayout(folder)));
  EXPECT_TRUE(SameLines(scratch.Tree(HKEY_LOCAL_MACHINE),
                        Join({ExpectedRegistrationRoot(folder, false),
                              {std::wstring(kRegisteredApplicationsKey) + L"\\"}})));
  EXPECT_TRUE(SameLines(scratch.Tree(HKEY_CURRENT_USER),
                        Below(kRegisteredApplicationsKey, ExpectedRegisteredApplicationsValue())));
}

TEST(RegisterBrowserTest, RegisteredApplicationsIsNeverCreated) {
  const std::wstring folder = L"C:\\Quorvella";
  Scratch scratch;
  RecordedFailures failures;
  RegisterBrowser(folder.c_str(), kAllUsersRoots, failures.Get());
  EXPECT_TRUE(SameLines(scratch.Tree(HKEY_CLASSES_ROOT), ClassesRootLayout(folder)));
  EXPECT_TRUE(SameLines(scratch.Tree(HKEY_LOCAL_MACHINE), ExpectedRegistrationRoot(folder, false)));
  EXPECT_TRUE(SameLines(scratch.Tree(HKEY_CURRENT_USER), kEmpty));
  // A root without Default Programs' list is no failure.
  EXPECT_EQ(failures.Kept().count, 0u) << Narrow(failures.Kept().first);
}

TEST(RegisterBrowserTest, ARepeatedRegistrationOverwritesItsValuesAndKeepsForeignOnes) {
  const std::wstring folder = L"C:\\New Quorvella";
  Scratch scratch;
  CreateKeyPath(HKEY_CURRENT_USER, kRegisteredApplicationsKey);
  RegisterBrowser(L"C:\\Old", kPerUserRoots, nullptr);
  const std::wstring client = kClientKey;
  SetText(HKEY_CLASSES_ROOT, kProgIdKey, L"FriendlyTypeName", L"foreign");
  SetText(HKEY_CURRENT_USER, kClassesProgIdKey + std::wstring(L"\\DefaultIcon"), L"Other", L"x");
  SetText(HKEY_CURRENT_USER, client, L"LocalizedString", L"foreign");
  SetText(HKEY_CURRENT_USER, client + L"\\Capabilities\\FileAssociations", L".foo", L"OtherHTM");
  SetNumber(HKEY_CURRENT_USER, client + L"\\InstallInfo", L"Other", 7);
  SetText(HKEY_CURRENT_USER, kUninstallKey, L"Publisher", L"foreign");
  SetText(HKEY_CURRENT_USER, kRegisteredApplicationsKey, L"OtherBrowser", L"Software\\Other");

  RegisterBrowser(folder.c_str(), kPerUserRoots, nullptr);

  EXPECT_TRUE(SameLines(scratch.Tree(HKEY_CLASSES_ROOT),
                        Join({ClassesRootLayout(folder),
                              {L"QuorvellaHTM|FriendlyTypeName|REG_SZ|foreign"}})));
  EXPECT_TRUE(SameLines(
      scratch.Tree(HKEY_CURRENT_USER),
      Join({ExpectedRegistrationRoot(folder, true),
            {L"Software\\Classes\\QuorvellaHTM\\DefaultIcon|Other|REG_SZ|x",
             client + L"|LocalizedString|REG_SZ|foreign",
             client + L"\\Capabilities\\FileAssociations|.foo|REG_SZ|OtherHTM",
             client + L"\\InstallInfo|Other|REG_DWORD|7",
             std::wstring(kUninstallKey) + L"|Publisher|REG_SZ|foreign",
             L"SOFTWARE\\RegisteredApplications|OtherBrowser|REG_SZ|Software\\Other"}})));
}

// Drops the lines whose value name is in `names`.
Lines Without(const Lines& lines, std::initializer_list<const wchar_t*> names) {
  Lines kept;
  for (const std::wstring& line : lines) {
    bool drop = false;
    for (const wchar_t* name : names) {
      drop = drop || line.find(L"|" + std::wstring(name) + L"|") != std::wstring::npos;
    }
    if (!drop) kept.push_back(line);
  }
  return kept;
}

TEST(RegisterBrowserTest, TextsThatWouldNotFitAreLeftOutNotStoredCut) {
  // 250 characters: the uninstaller paths pass MAX_PATH, the commands still fit 516 characters.
  {
    const std::wstring folder = L"C:\\" + std::wstring(247, L'a');
    Scratch scratch;
    RecordedFailures failures;
    RegisterBrowser(folder.c_str(), kAllUsersRoots, failures.Get());
    EXPECT_TRUE(SameLines(scratch.Tree(HKEY_LOCAL_MACHINE),
                          Without(ExpectedRegistrationRoot(folder, false),
                                  {L"DisplayIcon", L"UninstallString"})));
    // What was left out is reported as not written.
    const std::wstring entry = L"HKEY_LOCAL_MACHINE\\" + std::wstring(kUninstallKey);
    EXPECT_EQ(failures.All(),
              (std::vector<std::wstring>{
                  FailureLine(entry + L", value \"DisplayIcon\"", ERROR_FILENAME_EXCED_RANGE),
                  FailureLine(entry + L", value \"UninstallString\"", ERROR_FILENAME_EXCED_RANGE)}));
  }
  // 510 characters: no composed text fits; the fixed texts and the whole folder still go in.
  {
    const std::wstring folder = L"C:\\" + std::wstring(507, L'b');
    Scratch scratch;
    RegisterBrowser(folder.c_str(), kAllUsersRoots, nullptr);
    Lines expected;
    for (const std::wstring& line : ExpectedRegistrationRoot(folder, false)) {
      if (line.find(folder) == std::wstring::npos ||
          line.find(L"|InstallLocation|") != std::wstring::npos) {
        expected.push_back(line);
      }
    }
    EXPECT_TRUE(SameLines(scratch.Tree(HKEY_LOCAL_MACHINE), expected));
    EXPECT_TRUE(SameLines(scratch.Tree(HKEY_CLASSES_ROOT),
                          {L"QuorvellaHTM|@|REG_SZ|Quorvella HTML Document"}));
  }
}

// A whole install in this process. For all users both roots are HKEY_LOCAL_MACHINE whatever
// Windows build the test program sees.
class RegistrationGateTest : public testing::Test {
 protected:
  InstallResult InstallForAllUsers() { return Install(false, false); }

  // The run as the test's own user or, with `standardUser`, as a standard user (the files are
  // laid out before, with the test's own rights).
  InstallResult Install(bool perUser, bool standardUser) {
    std::wstring root = testing_support::FreshTestFolder();
    testing_support::Distribution distribution =
        testing_support::MakeDistribution(root + L"\\dist");
    testing_support::ScopedCurrentDirectory directory(distribution.folder);
    target_ = root + L"\\Quorvella";
    InstallRequest request;
    request.targetFolder = target_.c_str();
    request.perUser = perUser;
    if (!standardUser) return RunInstall(request, InstallObserver());
    ScopedStandardUser user;
    EXPECT_TRUE(user.Active());
    return RunInstall(request, InstallObserver());
  }

  // The run installed the files and says what it could not write, naming the first key.
  static void ExpectPartlyInstalled(const InstallResult& result, const std::wstring& firstKey) {
    EXPECT_EQ(result.status, InstallStatus::kPartlyInstalled)
        << "status " << static_cast<int>(result.status);
    EXPECT_EQ(testing_support::Narrow(result.detail), testing_support::Narrow(firstKey));
    EXPECT_EQ(result.failedWrites, 1u) << "what a stop skips is not listed";
  }

  // The keys the registration and the removal work on below the scratch `root`. (The shell's
  // file operations under Wine add folder settings of their own elsewhere below the roots.)
  Lines RegistrationKeys(HKEY root) const {
    Lines lines;
    for (const wchar_t* path : {L"Software\\Classes", L"SOFTWARE\\Clients",
                                kRegisteredApplicationsKey,
                                L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"}) {
      Lines below =
          ReadTree(scratch_.realUser.Get(), scratch_.sandbox.ScratchPath(root) + L"\\" + path);
      lines = Join({lines, Below(path, below)});
    }
    return lines;
  }

  Scratch scratch_;
  std::wstring target_;
};

TEST_F(RegistrationGateTest, NoProgIdKeyMeansNothingRegisteredAndTheRunSaysSo) {
  // An earlier registration, to show that its removal still ran.
  SetNumber(HKEY_LOCAL_MACHINE, kClientKey + std::wstring(L"\\InstallInfo"), L"IconsVisible", 1);
  CreateKeyPath(HKEY_LOCAL_MACHINE, kRegisteredApplicationsKey);
  scratch_.sandbox.Break(HKEY_CLASSES_ROOT);

  ExpectPartlyInstalled(InstallForAllUsers(), L"HKEY_CLASSES_ROOT\\QuorvellaHTM");

  EXPECT_TRUE(SameLines(RegistrationKeys(HKEY_LOCAL_MACHINE),
                        {std::wstring(kStartMenuInternetKey) + L"\\",
                         std::wstring(kRegisteredApplicationsKey) + L"\\"}));
  EXPECT_TRUE(SameLines(RegistrationKeys(HKEY_CURRENT_USER), {}));
}

TEST_F(RegistrationGateTest, NoClientKeyMeansOnlyTheProgIdsAndTheRunSaysSo) {
  CreateKeyPath(HKEY_LOCAL_MACHINE, kRegisteredApplicationsKey);
  // A volatile StartMenuInternet key refuses the lasting client key below it.
  RegKey startMenu;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kStartMenuInternetKey, 0, nullptr,
                            REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, startMenu.Receive(),
                            nullptr),
            ERROR_SUCCESS);
  startMenu.Close();

  ExpectPartlyInstalled(InstallForAllUsers(),
                        L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Clients\\StartMenuInternet\\Quorella");

  EXPECT_TRUE(SameLines(scratch_.Tree(HKEY_CLASSES_ROOT), ClassesRootLayout(target_)));
  EXPECT_TRUE(SameLines(RegistrationKeys(HKEY_LOCAL_MACHINE),
                        Join({Below(kClassesProgIdKey, ExpectedProgId(target_)),
                              {std::wstring(kStartMenuInternetKey) + L"\\",
                               std::wstring(kRegisteredApplicationsKey) + L"\\"}})));
  EXPECT_TRUE(SameLines(RegistrationKeys(HKEY_CURRENT_USER), {}));

}

// A standard user on Windows 7, where the registration of an install for the current user goes
// to HKEY_LOCAL_MACHINE, over an earlier registration for all users that this user may not
// write: the files are installed, the run ends as installed in part, which an unattended run
// exits with 8, and its warning says that Windows denied access and to start setup as
// administrator. (Under Wine the removal of earlier registrations deletes the protected client
// key and Uninstall entry, and the registration creates them again; Windows would refuse both,
// so there more places fail. The ProgID keys, which the removal keeps, refuse their values as on
// Windows.)
TEST_F(RegistrationGateTest, AStandardUserOnWindows7IsToldThatWindowsDeniedAccess) {
  ASSERT_LT(ReportedWindowsVersion().build, 9200u)
      << "the test program must see Windows 7, as a new prefix reports it";
  CreateKeyPath(HKEY_CURRENT_USER, kRegisteredApplicationsKey);
  RegisterBrowser(L"C:\\Earlier", kAllUsersRoots, nullptr);
  ScopedProtectedKeys machine(HKEY_LOCAL_MACHINE, {L"Software\\Classes", L"SOFTWARE\\Clients",
                                                   L"SOFTWARE\\Microsoft"});

  const InstallResult result = Install(true, true);

  EXPECT_EQ(result.status, InstallStatus::kPartlyInstalled)
      << "status " << static_cast<int>(result.status);
  EXPECT_EQ(UnattendedExitCode(result), kExitPartlyInstalled);
  EXPECT_EQ(testing_support::ListTree(target_), testing_support::InstalledTree());
  EXPECT_EQ(result.win32Error, static_cast<DWORD>(ERROR_ACCESS_DENIED));

  testing_support::MessageBoxRecorder recorder;
  ShowFailureMessage(nullptr, result, target_.c_str());
  ASSERT_EQ(recorder.Boxes().size(), 1u);
  const testing_support::BoxShown& box = recorder.Boxes()[0];
  EXPECT_EQ(Narrow(box.caption), "Quorvella Setup");
  EXPECT_EQ(box.style & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
  const std::wstring lead = L"Quorvella was installed into the folder \"" + target_ +
                            L"\", but setup could not write all of its registration with "
                            L"Windows, its shortcuts or its font.\nNot written: \"HKEY_LOCAL_"
                            L"MACHINE\\Software\\Classes\\QuorvellaHTM, default value\" (Win32 "
                            L"error 5), and ";
  const std::wstring end =
      L"\nWindows denied setup access: start setup as administrator to register it.";
  EXPECT_EQ(box.text.compare(0, lead.size(), lead), 0) << Narrow(box.text);
  EXPECT_TRUE(box.text.size() > end.size() &&
              box.text.compare(box.text.size() - end.size(), end.size(), end) == 0)
      << Narrow(box.text);
}

// Each value of `layout` (lines as ReadTree gives them, their paths below the root named
// `rootName`) as a failure with `error`, sorted.
std::vector<std::wstring> ValueFailures(const std::wstring& rootName, const Lines& layout,
                                        DWORD error) {
  std::vector<std::wstring> failures;
  for (const std::wstring& line : layout) {
    size_t bar = line.find(L'|');
    if (bar == std::wstring::npos) continue;  // a key without values
    size_t nameEnd = line.find(L'|', bar + 1);
    std::wstring name = line.substr(bar + 1, nameEnd - bar - 1);
    std::wstring place = rootName + L"\\" + line.substr(0, bar);
    place += name == L"@" ? L", default value" : L", value \"" + name + L"\"";
    failures.push_back(FailureLine(place, error));
  }
  return Sorted(failures);
}

// For the current user the ProgID under HKEY_CLASSES_ROOT is written where it can be: a key that
// cannot be created (Windows keeps new keys there under HKEY_LOCAL_MACHINE) or an earlier
// all-users one that the user may not write stops nothing and is no failure, since the user's
// own classes carry the same ProgID. For all users nothing is registered without it.
TEST(RegistrationFailuresTest, AProgIdUnderTheClassesRootThatCannotBeWrittenStopsOnlyAnAllUsersRun) {
  const std::wstring folder = L"C:\\Apps\\Quorvella";
  const std::wstring earlierFolder = L"C:\\Earlier";
  enum class ClassesRoot { kVolatile, kEarlierAllUsersProtected };
  for (ClassesRoot classesRoot : {ClassesRoot::kVolatile, ClassesRoot::kEarlierAllUsersProtected}) {
    SCOPED_TRACE(classesRoot == ClassesRoot::kVolatile ? "cannot be created"
                                                       : "an earlier one, protected");
    Scratch scratch;
    CreateKeyPath(HKEY_CURRENT_USER, kRegisteredApplicationsKey);
    Lines classesRootAfter = kEmpty;
    std::vector<std::wstring> protectedKeys;
    if (classesRoot == ClassesRoot::kVolatile) {
      scratch.sandbox.MakeVolatile(HKEY_CLASSES_ROOT);
    } else {
      for (const std::wstring& line : ExpectedProgId(earlierFolder)) {
        size_t bar = line.find(L'|');
        std::wstring subkey = line.substr(0, bar);
        SetText(HKEY_CLASSES_ROOT, subkey.empty() ? kProgIdKey : kProgIdKey + (L"\\" + subkey), nullptr,
                line.substr(line.rfind(L'|') + 1));
      }
      classesRootAfter = ClassesRootLayout(earlierFolder);
      protectedKeys.push_back(kProgIdKey);
    }
    ScopedProtectedKeys protection(HKEY_CLASSES_ROOT, protectedKeys);
    RecordedFailures failures;
    {
      ScopedStandardUser standardUser;
      ASSERT_TRUE(standardUser.Active());
      RegisterBrowser(folder.c_str(), kPerUserRoots, failures.Get());
    }
    EXPECT_EQ(failures.All(), std::vector<std::wstring>());
    EXPECT_EQ(failures.Kept().count, 0u);
    EXPECT_TRUE(SameLines(scratch.Tree(HKEY_CURRENT_USER), ExpectedRegistrationRoot(folder, true)));
    EXPECT_TRUE(SameLines(scratch.Tree(HKEY_CLASSES_ROOT), classesRootAfter))
        << "the standard user changed the earlier registration's ProgID";
    EXPECT_TRUE(SameLines(scratch.Tree(HKEY_LOCAL_MACHINE), kEmpty));
  }

  Scratch scratch;
  scratch.sandbox.MakeVolatile(HKEY_CLASSES_ROOT);
  RecordedFailures failures;
  RegisterBrowser(folder.c_str(), kAllUsersRoots, failures.Get());
  EXPECT_EQ(failures.All(),
            std::vector<std::wstring>{FailureLine(L"HKEY_CLASSES_ROOT\\QuorvellaHTM",
                                                  ERROR_CHILD_MUST_BE_VOLATILE)});
  EXPECT_EQ(failures.Kept().firstError, static_cast<DWORD>(ERROR_CHILD_MUST_BE_VOLATILE));
  EXPECT_EQ(Narrow(failures.Kept().first), "HKEY_CLASSES_ROOT\\QuorvellaHTM");
  EXPECT_TRUE(SameLines(scratch.Tree(HKEY_LOCAL_MACHINE), kEmpty));
  EXPECT_TRUE(SameLines(scratch.Tree(HKEY_CURRENT_USER), kEmpty));
}

// A standard user on Windows 7, whose per-user registration goes to HKEY_LOCAL_MACHINE, over an
// earlier all-users registration that user may not write: every value is refused, each one is
// reported with access denied as it happens, and the first names the ProgID's default value. The
// RegisteredApplications value under the user's own root is written.
TEST(RegistrationFailuresTest, EveryRefusedValueIsReportedAndTheFirstKept) {
  const std::wstring folder = L"C:\\Apps\\Quorvella";
  const std::wstring earlierFolder = L"C:\\Earlier";
  Scratch scratch;
  CreateKeyPath(HKEY_CURRENT_USER, kRegisteredApplicationsKey);
  RegisterBrowser(earlierFolder.c_str(), kAllUsersRoots, nullptr);
  const Lines machineBefore = scratch.Tree(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(SameLines(machineBefore, ExpectedRegistrationRoot(earlierFolder, false)));
  ScopedProtectedKeys classes(HKEY_CLASSES_ROOT, {kProgIdKey});
  ScopedProtectedKeys machine(HKEY_LOCAL_MACHINE, {L"Software\\Classes", L"SOFTWARE\\Clients",
                                                   L"SOFTWARE\\Microsoft"});
  RecordedFailures failures;
  {
    ScopedStandardUser standardUser;
    ASSERT_TRUE(standardUser.Active());
    RegisterBrowser(folder.c_str(), kPerUserWindows7Roots, failures.Get());
  }
  EXPECT_EQ(Sorted(failures.All()), ValueFailures(L"HKEY_LOCAL_MACHINE",
                                                  ExpectedRegistrationRoot(folder, false),
                                                  ERROR_ACCESS_DENIED));
  EXPECT_EQ(failures.Kept().count, failures.All().size());
  EXPECT_EQ(Narrow(failures.Kept().first),
            "HKEY_LOCAL_MACHINE\\Software\\Classes\\QuorvellaHTM, default value");
  EXPECT_EQ(failures.Kept().firstError, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(SameLines(scratch.Tree(HKEY_LOCAL_MACHINE), machineBefore));
  EXPECT_TRUE(SameLines(scratch.Tree(HKEY_CURRENT_USER),
                        Below(kRegisteredApplicationsKey, ExpectedRegisteredApplicationsValue())));
}

// A key that cannot be created is one failure, however many values it would have held; the
// client key stops the rest of the registration, the Uninstall entry only itself.
TEST(RegistrationFailuresTest, AKeyThatCannotBeCreatedIsReportedOnce) {
  const std::wstring folder = L"C:\\Apps\\Quorvella";
  const struct {
    const char* what;
    std::wstring volatileParent;
    std::wstring failedKey;
    Lines written;  // below HKEY_CURRENT_USER, besides the volatile parent
  } cases[] = {
      {"the client key", kStartMenuInternetKey, kClientKey,
       Below(kClassesProgIdKey, ExpectedProgId(folder))},
      {"the Uninstall entry", L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
       kUninstallKey,
       Join({Below(kClassesProgIdKey, ExpectedProgId(folder)),
             Below(kClientKey, ExpectedClient(folder))})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch scratch;
    ScopedVolatileKey parent(HKEY_CURRENT_USER, c.volatileParent);
    ASSERT_TRUE(parent.Ready());
    RecordedFailures failures;
    RegisterBrowser(folder.c_str(), kPerUserRoots, failures.Get());
    EXPECT_EQ(failures.All(),
              std::vector<std::wstring>{FailureLine(L"HKEY_CURRENT_USER\\" + c.failedKey,
                                                    ERROR_CHILD_MUST_BE_VOLATILE)});
    EXPECT_TRUE(SameLines(scratch.Tree(HKEY_CURRENT_USER),
                          Join({c.written, {c.volatileParent + L"\\"}})));
    EXPECT_TRUE(SameLines(scratch.Tree(HKEY_CLASSES_ROOT), ClassesRootLayout(folder)));
  }
}

}  // namespace
