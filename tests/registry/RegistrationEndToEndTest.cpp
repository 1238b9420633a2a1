// Unattended installs that register the browser in the prefix's registry: the roots each scope
// and Windows build use, "--no_registry_writes", an install over an earlier one, and the
// registered commands started as Windows would start them.
#include <windows.h>

#include <gtest/gtest.h>

#include "registry/ExpectedLayout.h"
#include "registry/RegistryTree.h"
#include "support/Distribution.h"
#include "support/FileSystem.h"
#include "support/InstallRecord.h"
#include "support/InstallTraces.h"
#include "support/RegistryProtection.h"
#include "support/SetupProcess.h"

namespace {

using namespace registry_test;
using testing_support::Distribution;
using testing_support::RunSetup;
using testing_support::WindowsVersion;

// Runs the setup program as a separate process and compares what it leaves in the registry with
// the expected layouts, then starts the registered commands themselves. The child process writes
// to the prefix's own registry and not to scratch roots, so the fixture clears the registration
// before and after each test. Install runs setup and requires the success exit code; the tests
// then read the keys back with ReadTree. Keys a test needs beforehand, such as
// RegisteredApplications, must be made before the call to Install, because setup opens that key
// but does not create it.
constexpr DWORD kUnattendedSucceeded = 1;
const wchar_t kForeignApplication[] = L"QuorvellaTestForeignApplication";

// Every root but HKEY_CURRENT_USER comes out as HKLM, so this fits only the two roots the tests
// pass to it.
const char* RootName(HKEY root) { return root == HKEY_CURRENT_USER ? "HKCU" : "HKLM"; }

// The browser's value under RegisteredApplications of `root`, as lines (none when absent).
Lines RegisteredApplicationLines(HKEY root, const wchar_t* name = L"Quorella") {
  Lines lines;
  for (const std::wstring& line : ReadTree(root, kRegisteredApplicationsKey)) {
    // A search from position 0 that must match at 0 is a test for the start of the line. Values of
    // the key itself have an empty path, so their lines begin with the bar, and the second bar
    // keeps out longer names that merely start with `name`.
    if (line.rfind(L"|" + std::wstring(name) + L"|", 0) == 0) lines.push_back(line);
  }
  return lines;
}

// Remembers which roots had a RegisteredApplications key of their own, so that TearDown takes away
// only those a test added.
class RegistrationEndToEndTest : public testing::Test {
 protected:
  void SetUp() override {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      // The comparison serves as the index: 0 for HKEY_CURRENT_USER, 1 for HKEY_LOCAL_MACHINE. It
      // has to be recorded before a test creates the key.
      hadRegisteredApplications_[root == HKEY_LOCAL_MACHINE] =
          KeyExists(root, kRegisteredApplicationsKey);
    }
    // Keys left by a run that ended before its TearDown would otherwise count as written by this
    // test.
    CleanRegistration();
    folder_ = testing_support::FreshTestFolder();
    distribution_ = testing_support::MakeDistribution(folder_ + L"\\dist");
  }
  void TearDown() override {
    CleanRegistration();
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      if (!hadRegisteredApplications_[root == HKEY_LOCAL_MACHINE]) {
        // The result is ignored, since a test may not have created the key in this root. A key
        // that was there at the start stays, without the values CleanRegistration removed.
        RegDeleteKeyW(root, kRegisteredApplicationsKey);
      }
    }
  }

  // Removes every key and value an install writes, from both roots and the classes root.
  static void CleanRegistration() {
    testing_support::RemoveRegistration();
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      // This value is the tests' own and goes separately; where it does not exist the call fails
      // without effect.
      RegDeleteKeyValueW(root, kRegisteredApplicationsKey, kForeignApplication);
    }
  }

  // `more` is appended directly after the closing quote, so it has to begin with a blank, as in "
  // --system-level". A failed ASSERT leaves only this function, and the calling test goes on to
  // its own checks.
  void Install(const std::wstring& target, const std::wstring& more = L"",
               WindowsVersion version = WindowsVersion::kWin10) {
    // The quotes enclose the whole option, "--path=...", so a target with blanks stays one
    // argument.
    testing_support::SetupOutcome outcome = RunSetup(
        L"--silent \"--path=" + target + L"\"" + more, distribution_.folder, {}, version);
    ASSERT_TRUE(outcome.exited);
    ASSERT_EQ(outcome.exitCode, kUnattendedSucceeded);
  }

  std::wstring folder_;
  Distribution distribution_;
  bool hadRegisteredApplications_[2] = {};
};

TEST_F(RegistrationEndToEndTest, EachScopeAndBuildRegistersUnderItsRoots) {
  struct Case {
    const char* what;
    const wchar_t* arguments;
    WindowsVersion version;
    // Holds the ProgID, client and Uninstall keys. It differs from scopeRoot, where the
    // RegisteredApplications value goes, in one case only: the current user on build 7601.
    HKEY registrationRoot;
    HKEY scopeRoot;
  };
  const Case cases[] = {
      {"current user, build 9200 and later", L"", WindowsVersion::kWin10, HKEY_CURRENT_USER,
       HKEY_CURRENT_USER},
      {"current user, build 9200", L"", WindowsVersion::kWin8, HKEY_CURRENT_USER,
       HKEY_CURRENT_USER},
      {"current user, build 7601", L"", WindowsVersion::kWin7, HKEY_LOCAL_MACHINE,
       HKEY_CURRENT_USER},
      {"all users, build 9200 and later", L" --system-level", WindowsVersion::kWin10,
       HKEY_LOCAL_MACHINE, HKEY_LOCAL_MACHINE},
      {"all users, build 7601", L" --system-level", WindowsVersion::kWin7, HKEY_LOCAL_MACHINE,
       HKEY_LOCAL_MACHINE},
  };
  int number = 0;
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.what);
    // The cases share one registry, so what the previous case registered has to go before the
    // other root can be checked for absence.
    CleanRegistration();
    CreateKeyPath(entry.scopeRoot, kRegisteredApplicationsKey);  // opened, never created
    // The number gives each case a folder of its own ("case 1", "case 2"), so data left from an
    // earlier case would not match the expected paths.
    const std::wstring target =
        folder_ + L"\\case " + std::to_wstring(++number) + L"\\Quorvella \u00e9";
    Install(target, entry.arguments, entry.version);

    const HKEY registration = entry.registrationRoot;
    const HKEY other = registration == HKEY_CURRENT_USER ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    EXPECT_TRUE(SameLines(ReadTree(HKEY_CLASSES_ROOT, kProgIdKey), ExpectedProgId(target)));
    // When the registration root is HKEY_LOCAL_MACHINE, under Wine this reads the same key as the
    // line before; it is a separate key for HKEY_CURRENT_USER.
    EXPECT_TRUE(SameLines(ReadTree(registration, kClassesProgIdKey), ExpectedProgId(target)));
    EXPECT_TRUE(SameLines(ReadTree(registration, kClientKey), ExpectedClient(target)));
    EXPECT_TRUE(SameLines(ReadTree(registration, kUninstallKey), ExpectedUninstall(target)));
    EXPECT_TRUE(SameLines(RegisteredApplicationLines(entry.scopeRoot),
                          ExpectedRegisteredApplicationsValue()))
        << RootName(entry.scopeRoot);

    EXPECT_FALSE(KeyExists(other, kClientKey)) << RootName(other);
    EXPECT_FALSE(KeyExists(other, kUninstallKey)) << RootName(other);
    // Under Wine HKEY_LOCAL_MACHINE\Software\Classes is the classes root, which holds the ProgID.
    if (other == HKEY_CURRENT_USER) {
      EXPECT_FALSE(KeyExists(other, kClassesProgIdKey));
    }
    // Derived from the scope root, not from `other`: for the current user on build 7601 the client
    // key must be missing from HKEY_CURRENT_USER while the value must be missing from
    // HKEY_LOCAL_MACHINE.
    const HKEY otherScope =
        entry.scopeRoot == HKEY_CURRENT_USER ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    EXPECT_TRUE(RegisteredApplicationLines(otherScope).empty()) << RootName(otherScope);
  }
}

TEST_F(RegistrationEndToEndTest, NoRegistryWritesLeavesTheRegistryAsItWas) {
  // An earlier registration that the removal would delete, and the key the value would go in.
  SetText(HKEY_CURRENT_USER, kClientKey + std::wstring(L"\\shell\\open\\command"), nullptr,
          L"\"C:\\Earlier\\chrome.exe\" --single-argument %1");
  // The earlier traces are spread over both roots, so a removal that ran in either one would
  // change the snapshot.
  SetText(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayName", L"Quorvella");
  CreateKeyPath(HKEY_CURRENT_USER, kRegisteredApplicationsKey);
  auto snapshot = [] {
    // The made-up prefixes keep lines of the three keys apart, so a value that moved from one key
    // to another would show as a difference.
    return Join({Below(L"HKCU\\client", ReadTree(HKEY_CURRENT_USER, kClientKey)),
                 Below(L"HKLM\\uninstall", ReadTree(HKEY_LOCAL_MACHINE, kUninstallKey)),
                 Below(L"HKCU\\apps", ReadTree(HKEY_CURRENT_USER, kRegisteredApplicationsKey))});
  };
  const Lines before = snapshot();

  Install(folder_ + L"\\Quorvella", L" --no_registry_writes");

  EXPECT_TRUE(SameLines(snapshot(), before));
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER}) {
    EXPECT_FALSE(KeyExists(root, root == HKEY_CLASSES_ROOT ? kProgIdKey : kClassesProgIdKey));
    // HKEY_LOCAL_MACHINE is not in this loop, because the test itself put an Uninstall entry
    // there.
    EXPECT_FALSE(KeyExists(root, kUninstallKey));
  }
}

TEST_F(RegistrationEndToEndTest, ASecondInstallGivesTheSameLayoutAndKeepsForeignValues) {
  CreateKeyPath(HKEY_CURRENT_USER, kRegisteredApplicationsKey);
  const std::wstring target = folder_ + L"\\Quorvella";
  Install(target);
  SetText(HKEY_CLASSES_ROOT, kProgIdKey, L"FriendlyTypeName", L"foreign");
  SetText(HKEY_CURRENT_USER, kClassesProgIdKey, L"AppUserModelID", L"foreign");
  SetText(HKEY_CURRENT_USER, kUninstallKey, L"Publisher", L"foreign");
  // Unlike the foreign names around it, DisplayName is one the install writes, so the stale text
  // has to be replaced while the others survive.
  SetText(HKEY_CURRENT_USER, kUninstallKey, L"DisplayName", L"stale");
  SetText(HKEY_CURRENT_USER, kRegisteredApplicationsKey, kForeignApplication, L"Software\\Other");

  // The same target again, so one set of expected layouts holds for both runs and only the foreign
  // values are added to it.
  Install(target);

  EXPECT_TRUE(SameLines(ReadTree(HKEY_CLASSES_ROOT, kProgIdKey),
                        Join({ExpectedProgId(target), {L"|FriendlyTypeName|REG_SZ|foreign"}})));
  EXPECT_TRUE(SameLines(ReadTree(HKEY_CURRENT_USER, kClassesProgIdKey),
                        Join({ExpectedProgId(target), {L"|AppUserModelID|REG_SZ|foreign"}})));
  EXPECT_TRUE(SameLines(ReadTree(HKEY_CURRENT_USER, kClientKey), ExpectedClient(target)));
  EXPECT_TRUE(SameLines(ReadTree(HKEY_CURRENT_USER, kUninstallKey),
                        Join({ExpectedUninstall(target), {L"|Publisher|REG_SZ|foreign"}})));
  EXPECT_TRUE(SameLines(RegisteredApplicationLines(HKEY_CURRENT_USER),
                        ExpectedRegisteredApplicationsValue()));
  EXPECT_TRUE(SameLines(RegisteredApplicationLines(HKEY_CURRENT_USER, kForeignApplication),
                        {std::wstring(L"|") + kForeignApplication + L"|REG_SZ|Software\\Other"}));
}

// Starts `commandLine` as Windows starts a registered command and waits for it to end.
void StartCommand(const std::wstring& commandLine) {
  // CreateProcessW may write to the command line it is given, so it gets a copy that can be
  // changed.
  std::wstring mutableLine = commandLine;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // With no application name given, the program is taken from the start of the command line; a
  // registered path with blanks therefore works reliably only if it is stored in quotes.
  ASSERT_TRUE(CreateProcessW(nullptr, &mutableLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &process))
      << Narrow(commandLine) << " error " << GetLastError();
  // The callers read a log the program writes, so it has to have ended first. A timeout after 10
  // seconds is recorded without leaving the function, and both handles are still closed.
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

// With `name` null this reads the default value, otherwise the named one. A value that is missing
// fails the expectation and gives an empty string, as the buffer starts out zeroed.
std::wstring ReadDefault(HKEY root, const std::wstring& path, const wchar_t* name = nullptr) {
  wchar_t data[1024] = {};
  // The size counts bytes, 2048 for 1024 characters. RegGetValueW ends the string with a null even
  // where the stored data has none.
  DWORD size = sizeof data;
  EXPECT_EQ(RegGetValueW(root, path.c_str(), name, RRF_RT_REG_SZ, nullptr, data, &size),
            ERROR_SUCCESS)
      << Narrow(path);
  return data;
}

TEST_F(RegistrationEndToEndTest, TheRegisteredCommandsStartTheInstalledPrograms) {
  const std::wstring target = folder_ + L"\\Program Files\\Quorvella \u00e9";
  Install(target);
  const std::wstring document = folder_ + L"\\My Pages\\caf\u00e9 menu.html";
  testing_support::WriteTextFile(document, "<html></html>");
  // The installed test program records the command line it was started with in this file beside
  // itself.
  const std::wstring browserLog = target + L"\\chrome.exe.cmdline.txt";
  const std::wstring quotedBrowser = L"\"" + target + L"\\chrome.exe\"";

  // A document opened through its ProgID or through the client: %1 becomes the path, unquoted.
  const std::pair<HKEY, std::wstring> openCommands[] = {
      {HKEY_CLASSES_ROOT, std::wstring(kProgIdKey) + L"\\shell\\open\\command"},
      {HKEY_CURRENT_USER, std::wstring(kClassesProgIdKey) + L"\\shell\\open\\command"},
      {HKEY_CURRENT_USER, std::wstring(kClientKey) + L"\\shell\\open\\command"},
  };
  for (const auto& command : openCommands) {
    SCOPED_TRACE(Narrow(command.second));
    // Without this, the log of the previous command could pass for that of one that started
    // nothing.
    DeleteFileW(browserLog.c_str());
    std::wstring line = ReadDefault(command.first, command.second);
    size_t placeholder = line.find(L"%1");
    ASSERT_NE(placeholder, std::wstring::npos) << Narrow(line);
    // Replaces the two characters of "%1" and adds no quotes, so the blanks in "My Pages" and
    // "menu.html" reach the browser bare; the expected text below has the path unquoted to the end
    // of the line.
    StartCommand(line.replace(placeholder, 2, document));
    EXPECT_EQ(Narrow(testing_support::ReadUtf16File(browserLog)),
              Narrow(quotedBrowser + L" --single-argument " + document));
  }

  const std::pair<const wchar_t*, const wchar_t*> installInfo[] = {
      {L"HideIconsCommand", L" --hide-icons"},
      {L"ShowIconsCommand", L" --show-icons"},
      {L"ReinstallCommand", L" --make-default-browser"},
  };
  for (const auto& command : installInfo) {
    SCOPED_TRACE(Narrow(command.first));
    DeleteFileW(browserLog.c_str());
    // These commands have no placeholder and run exactly as stored.
    StartCommand(ReadDefault(HKEY_CURRENT_USER, kClientKey + std::wstring(L"\\InstallInfo"),
                             command.first));
    EXPECT_EQ(Narrow(testing_support::ReadUtf16File(browserLog)),
              Narrow(quotedBrowser + command.second));
  }

  StartCommand(ReadDefault(HKEY_CURRENT_USER, kUninstallKey, L"UninstallString"));
  // The uninstaller is started with its quoted path and no arguments.
  EXPECT_EQ(Narrow(testing_support::ReadUtf16File(target + L"\\uninstall.exe.cmdline.txt")),
            Narrow(L"\"" + target + L"\\uninstall.exe\""));
}

// A standard user on Windows 10 over an earlier install for all users, whose keys under
// HKEY_LOCAL_MACHINE refuse that user as Windows' refuse a standard user: the install for the
// current user registers completely under HKEY_CURRENT_USER and succeeds without a box. The
// ProgID under HKEY_CLASSES_ROOT (under Wine HKEY_LOCAL_MACHINE\Software\Classes), which that
// user may not write, keeps the earlier install's data.
TEST_F(RegistrationEndToEndTest, AStandardUserOverAProtectedAllUsersInstallRegistersForThemselves) {
  const std::wstring earlier = folder_ + L"\\all users\\Quorvella";
  Install(earlier, L" --system-level");
  CreateKeyPath(HKEY_CURRENT_USER, kRegisteredApplicationsKey);
  // Set up after the first install, which has to write these keys. As a local object it is gone by
  // the time TearDown deletes them.
  testing_support::ScopedProtectedKeys protection(HKEY_LOCAL_MACHINE,
                                                  {kClassesProgIdKey, kClientKey, kUninstallKey});
  // A lower count would mean that some key was still writable, and the install could then pass
  // without meeting a refusal.
  ASSERT_EQ(protection.Count(), 16u);  // the ProgID's 5 keys, the client's 10, the Uninstall entry

  const std::wstring target = folder_ + L"\\current user\\Quorvella";
  // Started directly and not through Install, because the test needs the standard user and has to
  // see any message box.
  testing_support::SetupProcess setup(L"--silent " + testing_support::PathArgument(target),
                                      distribution_.folder, WindowsVersion::kWin10, L"",
                                      testing_support::SetupProcess::User::kStandard);
  ASSERT_TRUE(setup.WaitForExit());
  // An install that could not write part of its registration ends with a different code, so this
  // also shows that the refused ProgID was not counted as a failure.
  EXPECT_EQ(setup.ExitCode(), kUnattendedSucceeded);
  for (const auto& box : setup.UnansweredBoxes()) {
    ADD_FAILURE() << "a box: " << testing_support::Describe(box);
  }
  EXPECT_EQ(testing_support::ListTree(target), testing_support::InstalledTree());

  EXPECT_TRUE(SameLines(ReadTree(HKEY_CURRENT_USER, kClassesProgIdKey), ExpectedProgId(target)));
  EXPECT_TRUE(SameLines(ReadTree(HKEY_CURRENT_USER, kClientKey), ExpectedClient(target)));
  EXPECT_TRUE(SameLines(ReadTree(HKEY_CURRENT_USER, kUninstallKey), ExpectedUninstall(target)));
  EXPECT_TRUE(SameLines(RegisteredApplicationLines(HKEY_CURRENT_USER),
                        ExpectedRegisteredApplicationsValue()));
  // The classes root still names the earlier folder, while the user's own classes, checked above,
  // name the new one.
  EXPECT_TRUE(SameLines(ReadTree(HKEY_CLASSES_ROOT, kProgIdKey), ExpectedProgId(earlier)))
      << "the standard user wrote the all-users ProgID";
}

}  // namespace
