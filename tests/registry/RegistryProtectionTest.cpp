// The tests' own registry protection and volatile replacement: what a standard user may do while
// they hold, and that every key is as it was afterwards, since end-to-end tests share the
// prefix's registry.
#include <windows.h>

#include <gtest/gtest.h>

#include "registry/RegistryTree.h"
#include "support/RegistryProtection.h"
#include "support/RegistrySandbox.h"
#include "support/StandardUser.h"

namespace {

using namespace registry_test;
using namespace testing_support;

LONG OpenForWritingAsStandardUser(HKEY root, const std::wstring& path) {
  ScopedStandardUser standardUser;
  RegKey key;
  return RegOpenKeyExW(root, path.c_str(), 0, KEY_SET_VALUE, key.Receive());
}

LONG CreateLastingKey(HKEY root, const std::wstring& path) {
  RegKey key;
  LONG result = RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                key.Receive(), nullptr);
  if (result == ERROR_SUCCESS) RegDeleteKeyW(root, path.c_str());
  return result;
}

TEST(RegistryProtectionTest, ProtectedKeysRefuseAStandardUserUntilTheyAreGivenBack) {
  RegistrySandbox sandbox;
  const std::wstring key = L"SOFTWARE\\Vendor\\Product";
  SetText(HKEY_LOCAL_MACHINE, key + L"\\Sub", L"Name", L"value");
  ASSERT_EQ(OpenForWritingAsStandardUser(HKEY_LOCAL_MACHINE, key), ERROR_SUCCESS);
  {
    ScopedProtectedKeys protection(HKEY_LOCAL_MACHINE, {key, L"SOFTWARE\\Missing"});
    EXPECT_EQ(protection.Count(), 2u);
    for (const std::wstring& path : {key, key + L"\\Sub"}) {
      EXPECT_EQ(OpenForWritingAsStandardUser(HKEY_LOCAL_MACHINE, path), ERROR_ACCESS_DENIED)
          << Narrow(path);
    }
    // An administrator still may.
    RegKey parent;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_SET_VALUE, parent.Receive()),
              ERROR_SUCCESS);
  }
  for (const std::wstring& path : {key, key + L"\\Sub"}) {
    EXPECT_EQ(OpenForWritingAsStandardUser(HKEY_LOCAL_MACHINE, path), ERROR_SUCCESS)
        << Narrow(path);
  }
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Missing"));
}

TEST(RegistryProtectionTest, AVolatileReplacementRefusesLastingKeysAndPutsBackWhatWasThere) {
  RegistrySandbox sandbox;
  RegKey realUser = OpenRealCurrentUser();
  const std::wstring scratch = sandbox.ScratchPath(HKEY_CURRENT_USER);
  const std::wstring key = L"Software\\Clients\\StartMenuInternet";
  SetText(HKEY_CURRENT_USER, key + L"\\Other", L"", L"Other Browser");
  SetNumber(HKEY_CURRENT_USER, key, L"Count", 7);
  const Lines before = ReadTree(realUser.Get(), scratch);
  {
    ScopedVolatileKey replacement(HKEY_CURRENT_USER, key);
    ASSERT_TRUE(replacement.Ready());
    EXPECT_TRUE(SameLines(ReadTree(realUser.Get(), scratch + L"\\" + key), {L"\\"}));
    EXPECT_EQ(CreateLastingKey(HKEY_CURRENT_USER, key + L"\\Quorella"),
              ERROR_CHILD_MUST_BE_VOLATILE);
  }
  EXPECT_TRUE(SameLines(ReadTree(realUser.Get(), scratch), before));
  EXPECT_EQ(CreateLastingKey(HKEY_CURRENT_USER, key + L"\\Quorella"), ERROR_SUCCESS);

  // A key that was missing, below parents that were missing too: all of it is gone again.
  const std::wstring missing = L"Software\\Missing\\Parent\\Key";
  {
    ScopedVolatileKey replacement(HKEY_CURRENT_USER, missing);
    ASSERT_TRUE(replacement.Ready());
    EXPECT_EQ(CreateLastingKey(HKEY_CURRENT_USER, missing + L"\\Child"),
              ERROR_CHILD_MUST_BE_VOLATILE);
    // The parents are lasting keys: a sibling of the volatile key may be created.
    EXPECT_EQ(CreateLastingKey(HKEY_CURRENT_USER, L"Software\\Missing\\Parent\\Sibling"),
              ERROR_SUCCESS);
  }
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\Missing"));
  EXPECT_TRUE(SameLines(ReadTree(realUser.Get(), scratch), before));
}

}  // namespace
