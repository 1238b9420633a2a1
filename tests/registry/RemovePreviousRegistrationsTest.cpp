// The removal of earlier registrations: which client keys match, what goes under each root and
// what stays, and passes that go on past keys that cannot go and names of any length.
#include <windows.h>

#include <gtest/gtest.h>

#include "registry/ExpectedLayout.h"
#include "registry/RegisterBrowser.h"
#include "registry/RegistryTree.h"
#include "registry/RemovePreviousRegistrations.h"
#include "support/RegistrySandbox.h"

namespace {

using namespace registry_test;
using testing_support::RegistrySandbox;

const std::wstring kStartMenu = kStartMenuInternetKey;
const std::wstring kUninstallParent = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// A class key with an icon and an open command.
void SeedClassKey(HKEY root, const std::wstring& path) {
  SetText(root, path + L"\\DefaultIcon", nullptr, L"old.exe,0");
  SetText(root, path + L"\\shell\\open\\command", nullptr, L"old.exe %1");
}

// The keys an earlier registration under client name `name` left below `root`: the whole
// client key layout with a value in each key, and the class key bearing the name.
void SeedClient(HKEY root, const std::wstring& name) {
  const std::wstring client = kStartMenu + L"\\" + name;
  for (const wchar_t* key :
       {L"", L"\\Capabilities", L"\\Capabilities\\FileAssociations", L"\\Capabilities\\StartMenu",
        L"\\Capabilities\\URLAssociations", L"\\DefaultIcon", L"\\InstallInfo",
        L"\\shell\\open\\command"}) {
    SetText(root, client + key, L"Seeded", L"old");
  }
  SeedClassKey(root, L"Software\\Classes\\" + name);
}

void SeedUninstallEntry(HKEY root) {
  SetText(root, kUninstallKey, L"DisplayName", L"old");
}

class RemovalTest : public testing::Test {
 protected:
  RemovalTest() : realUser_(OpenRealCurrentUser()) {}

  Lines Tree(HKEY root) const { return ReadTree(realUser_.Get(), sandbox_.ScratchPath(root)); }
  Lines KeyPaths(HKEY root, const std::wstring& path) const {
    return ReadKeyPaths(realUser_.Get(), sandbox_.ScratchPath(root) + L"\\" + path);
  }

  RegistrySandbox sandbox_;
  RegKey realUser_;
};

// What is left of a root from which every seeded client was removed: the emptied parents.
Lines EmptiedRoot() {
  return {kStartMenu + L"\\", L"Software\\Classes\\"};
}

TEST_F(RemovalTest, WithoutStartMenuInternetKeysNothingIsDeleted) {
  SeedUninstallEntry(HKEY_LOCAL_MACHINE);
  SeedClassKey(HKEY_CLASSES_ROOT, L"Quorella");
  SeedClassKey(HKEY_CURRENT_USER, L"Software\\Classes\\Quorella");
  Lines before[] = {Tree(HKEY_CLASSES_ROOT), Tree(HKEY_CURRENT_USER), Tree(HKEY_LOCAL_MACHINE)};

  RemovePreviousRegistrations();

  EXPECT_TRUE(SameLines(Tree(HKEY_CLASSES_ROOT), before[0]));
  EXPECT_TRUE(SameLines(Tree(HKEY_CURRENT_USER), before[1]));
  EXPECT_TRUE(SameLines(Tree(HKEY_LOCAL_MACHINE), before[2]));
}

TEST_F(RemovalTest, CurrentUserMatchesLeaveTheClassesRootAndTheMachineEntryGoes) {
  SeedClient(HKEY_CURRENT_USER, L"Quorella");
  SeedClassKey(HKEY_CLASSES_ROOT, L"Quorella");
  SeedUninstallEntry(HKEY_LOCAL_MACHINE);
  SeedUninstallEntry(HKEY_CURRENT_USER);

  RemovePreviousRegistrations();

  EXPECT_TRUE(SameLines(Tree(HKEY_CURRENT_USER),
                        Join({EmptiedRoot(), Below(kUninstallKey, {L"|DisplayName|REG_SZ|old"})})));
  EXPECT_TRUE(SameLines(Tree(HKEY_CLASSES_ROOT),
                        {L"Quorella\\DefaultIcon|@|REG_SZ|old.exe,0",
                         L"Quorella\\shell\\open\\command|@|REG_SZ|old.exe %1"}));
  EXPECT_TRUE(SameLines(Tree(HKEY_LOCAL_MACHINE), {kUninstallParent + L"\\"}));
}

TEST_F(RemovalTest, MatchesByCaseSensitiveSubstringAndRemovesNeighbours) {
  // Key names themselves compare without regard to case, so the names that differ from a
  // match only by case go under the other root.
  struct Case {
    const wchar_t* name;
    HKEY root;
    bool removed;
  };
  const Case cases[] = {
      {L"Quorella", HKEY_LOCAL_MACHINE, true},  // neighbours in enumeration order
      {L"Quorvella", HKEY_LOCAL_MACHINE, true},
      {L"My Quorvella Beta", HKEY_LOCAL_MACHINE, true},
      {L"OldQuorella2", HKEY_LOCAL_MACHINE, true},
      {L"Firefox", HKEY_LOCAL_MACHINE, false},
      {L"quorvella", HKEY_CURRENT_USER, false},
      {L"QUORELLA", HKEY_CURRENT_USER, false},
      {L"Quorvela", HKEY_CURRENT_USER, false},
  };
  for (const Case& entry : cases) {
    SeedClient(entry.root, entry.name);
    if (entry.root == HKEY_LOCAL_MACHINE) SeedClassKey(HKEY_CLASSES_ROOT, entry.name);
  }

  RemovePreviousRegistrations();

  Lines left[2];  // below HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE
  Lines classesRoot;
  for (const Case& entry : cases) {
    if (entry.removed) continue;
    const std::wstring name = entry.name;
    if (entry.root == HKEY_LOCAL_MACHINE) {
      classesRoot.push_back(name + L"\\DefaultIcon|@|REG_SZ|old.exe,0");
      classesRoot.push_back(name + L"\\shell\\open\\command|@|REG_SZ|old.exe %1");
    }
    Lines& lines = left[entry.root == HKEY_LOCAL_MACHINE];
    for (const wchar_t* key :
         {L"", L"\\Capabilities", L"\\Capabilities\\FileAssociations", L"\\Capabilities\\StartMenu",
          L"\\Capabilities\\URLAssociations", L"\\DefaultIcon", L"\\InstallInfo",
          L"\\shell\\open\\command"}) {
      lines.push_back(kStartMenu + L"\\" + name + key + L"|Seeded|REG_SZ|old");
    }
    lines.push_back(L"Software\\Classes\\" + name + L"\\DefaultIcon|@|REG_SZ|old.exe,0");
    lines.push_back(L"Software\\Classes\\" + name + L"\\shell\\open\\command|@|REG_SZ|old.exe %1");
  }
  EXPECT_TRUE(SameLines(Tree(HKEY_CURRENT_USER), left[0]));
  EXPECT_TRUE(SameLines(Tree(HKEY_LOCAL_MACHINE), left[1]));
  EXPECT_TRUE(SameLines(Tree(HKEY_CLASSES_ROOT), classesRoot));
}

TEST_F(RemovalTest, AfterARegistrationTheProgIdsAndTheValuesOutsideTheClientStay) {
  const std::wstring folder = L"C:\\Apps\\Quorvella";
  CreateKeyPath(HKEY_CURRENT_USER, kRegisteredApplicationsKey);
  CreateKeyPath(HKEY_LOCAL_MACHINE, kRegisteredApplicationsKey);
  RegisterBrowser(folder.c_str(), kPerUserRoots, nullptr);
  RegisterBrowser(folder.c_str(), kAllUsersRoots, nullptr);

  RemovePreviousRegistrations();

  Lines registeredApplication =
      Below(kRegisteredApplicationsKey, ExpectedRegisteredApplicationsValue());
  Lines progId = Below(kClassesProgIdKey, ExpectedProgId(folder));
  EXPECT_TRUE(SameLines(Tree(HKEY_CLASSES_ROOT), Below(kProgIdKey, ExpectedProgId(folder))));
  EXPECT_TRUE(SameLines(Tree(HKEY_CURRENT_USER),
                        Join({progId, registeredApplication, {kStartMenu + L"\\"},
                              Below(kUninstallKey, ExpectedUninstall(folder))})));
  EXPECT_TRUE(SameLines(Tree(HKEY_LOCAL_MACHINE),
                        Join({progId, registeredApplication, {kStartMenu + L"\\"},
                              {kUninstallParent + L"\\"}})));
}

TEST_F(RemovalTest, EveryKeyARegistrationCreatesBelowItsClientGoes) {
  // Written out by hand: a key that the registration adds below its client shows here first,
  // and has to go with the others.
  const Lines registeredKeys = {
      L"Capabilities", L"Capabilities\\FileAssociations", L"Capabilities\\StartMenu",
      L"Capabilities\\URLAssociations", L"DefaultIcon", L"InstallInfo", L"shell",
      L"shell\\open", L"shell\\open\\command",
  };
  for (const RegistryRoots& roots : {kPerUserRoots, kAllUsersRoots}) {
    RegisterBrowser(L"C:\\Apps\\Quorvella", roots, nullptr);
  }
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    SCOPED_TRACE(root == HKEY_CURRENT_USER ? "HKCU" : "HKLM");
    ASSERT_TRUE(SameLines(KeyPaths(root, kClientKey), registeredKeys));
  }

  RemovePreviousRegistrations();

  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    SCOPED_TRACE(root == HKEY_CURRENT_USER ? "HKCU" : "HKLM");
    EXPECT_TRUE(SameLines(KeyPaths(root, kStartMenu), {}));
  }
}

TEST_F(RemovalTest, AClientHoldingAForeignKeyKeepsItAndThePassGoesOn) {
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    SeedClient(root, L"Quorella");
    SetText(root, kStartMenu + L"\\Quorella\\Extensions", L"Foreign", L"kept");
    SeedClient(root, L"Quorvella");
  }

  RemovePreviousRegistrations();  // returns: each pass steps over the client that stays

  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    SCOPED_TRACE(root == HKEY_CURRENT_USER ? "HKCU" : "HKLM");
    EXPECT_TRUE(SameLines(Tree(root),
                          {kStartMenu + L"\\Quorella|Seeded|REG_SZ|old",
                           kStartMenu + L"\\Quorella\\Extensions|Foreign|REG_SZ|kept",
                           L"Software\\Classes\\"}));
  }
}

TEST(RemovalPassTest, LongForeignClientNamesBeforeAMatchDoNotEndThePass) {
  // 99 and 100 lie either side of a short name buffer's limit; 255 is the longest key name.
  for (size_t length : {99, 100, 255}) {
    SCOPED_TRACE(length);
    RegistrySandbox sandbox;
    RegKey realUser = OpenRealCurrentUser();
    // "A..." comes before "Quorella" in enumeration order.
    const std::wstring foreign = kStartMenu + L"\\" + std::wstring(length, L'A');
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      CreateKeyPath(root, foreign);
      SeedClient(root, L"Quorella");
    }

    RemovePreviousRegistrations();

    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      SCOPED_TRACE(root == HKEY_CURRENT_USER ? "HKCU" : "HKLM");
      EXPECT_TRUE(SameLines(ReadTree(realUser.Get(), sandbox.ScratchPath(root)),
                            {foreign + L"\\", L"Software\\Classes\\"}));
    }
  }
}

}  // namespace
