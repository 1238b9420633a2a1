// The registry functions in process, in scratch roots: a thousand calls leak no handle, on the
// normal paths and with a root that fails every call; and 2,000 StartMenuInternet subkeys per
// root are searched and cleaned, keeping exactly what belongs to others.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Handles.h"
#include "common/WideText.h"
#include "registry/ExpectedLayout.h"
#include "registry/FindExistingInstallDir.h"
#include "registry/RegisterBrowser.h"
#include "registry/RegistryTree.h"
#include "registry/RemovePreviousRegistrations.h"
#include "registry/UninstallEntry.h"
#include "support/RegistrySandbox.h"

namespace {

using namespace registry_test;
using testing_support::RegistrySandbox;

constexpr wchar_t kClients[] = L"Software\\Clients\\StartMenuInternet";
const wchar_t kFolder[] = L"C:\\Apps\\Quorvella \u00e9";

// The handles of this process: every handle value its handle table answers for. (Not the
// system's handle list: Wine 8's server crashes while it builds that list if a process of the
// prefix has an empty handle table, as one that is just starting has; the tests start many.)
DWORD HandlesInThisProcess() {
  DWORD count = 0;
  for (ULONG_PTR value = 4; value < 0x40000; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}

// GetProcessHandleCount, or the handles counted one by one where that call reports 0 (Wine
// does).
DWORD HandleCount() {
  DWORD count = 0;
  EXPECT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &count));
  return count != 0 ? count : HandlesInThisProcess();
}

// One round of every registry function: register, look up, remove, look up again.
void RegistryRound(bool expectFound) {
  RegisterBrowser(kFolder, kPerUserRoots, nullptr);
  WriteUninstallEntry(HKEY_LOCAL_MACHINE, kFolder, nullptr);
  WideText found;
  bool wasFound = FindExistingInstallDir(&found);
  if (expectFound) {
    EXPECT_TRUE(wasFound);
    EXPECT_EQ(Narrow(found.Get()), Narrow(kFolder));
  }
  RemovePreviousRegistrations();
  WideText after;
  EXPECT_FALSE(FindExistingInstallDir(&after)) << Narrow(after.Get());
}

TEST(RegistryHandleTest, AThousandRoundsLeaveTheHandleCountUnchanged) {
  {
    // The count sees registry handles, so a leak would show.
    RegistrySandbox sandbox;
    DWORD before = HandleCount();
    RegKey leaked;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"leak probe", 0, nullptr, 0, KEY_READ, nullptr,
                              leaked.Receive(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(HandleCount(), before + 1) << "the handle count does not see key handles";
  }
  const struct {
    const char* what;
    HKEY broken;  // null: every root works
  } cases[] = {
      {"all roots work", nullptr},
      {"HKEY_CLASSES_ROOT fails", HKEY_CLASSES_ROOT},
      {"HKEY_CURRENT_USER fails", HKEY_CURRENT_USER},
      {"HKEY_LOCAL_MACHINE fails", HKEY_LOCAL_MACHINE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RegistrySandbox sandbox;
    if (c.broken != nullptr) sandbox.Break(c.broken);
    bool registers = c.broken != HKEY_CLASSES_ROOT && c.broken != HKEY_CURRENT_USER;
    RegistryRound(registers);  // first calls may set up lasting state of their own
    DWORD before = HandleCount();
    for (int round = 0; round < 1000; ++round) {
      RegistryRound(registers && (round == 0 || round == 999));
      if (HasFailure()) break;
    }
    EXPECT_EQ(HandleCount(), before);
  }
}

// 2,000 subkeys per root, a quarter of them ours ("Quorvella..." and "Quorella..."); every
// tenth of ours also holds a key of another program. Ours under HKEY_CURRENT_USER have no open
// command, and only the last of ours under HKEY_LOCAL_MACHINE has one, so the lookup walks
// both lists to their ends.
struct Population {
  std::vector<std::wstring> keptNames;     // what the removal must leave, per root
  std::vector<std::wstring> removedNames;  // ours without a foreign key
};

std::wstring ClientName(int i) {
  wchar_t name[64];
  if (i % 4 != 0) {
    swprintf(name, 64, L"Other Browser %05d", i);
  } else {
    swprintf(name, 64, i % 8 == 0 ? L"Quorvella.%05d" : L"Quorella %05d", i);
  }
  return name;
}

Population Populate(int count) {
  Population population;
  for (int i = 0; i < count; ++i) {
    std::wstring name = ClientName(i);
    bool ours = i % 4 == 0;
    bool foreign = ours && i % 40 == 0;
    if (!ours || foreign) {
      population.keptNames.push_back(name);
    } else {
      population.removedNames.push_back(name);
    }
  }
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    for (int i = 0; i < count; ++i) {
      std::wstring name = ClientName(i);
      std::wstring client = std::wstring(kClients) + L"\\" + name;
      if (i % 4 != 0) {
        SetText(root, client + L"\\shell\\open\\command", nullptr, L"\"C:\\Other\\other.exe\"");
        CreateKeyPath(root, L"Software\\Classes\\" + name + L"\\shell\\open\\command");
        continue;
      }
      for (const wchar_t* key : {L"\\Capabilities\\FileAssociations", L"\\Capabilities\\StartMenu",
                                 L"\\Capabilities\\URLAssociations", L"\\DefaultIcon",
                                 L"\\InstallInfo", L"\\shell\\open"}) {
        CreateKeyPath(root, client + key);
      }
      CreateKeyPath(root, L"Software\\Classes\\" + name + L"\\shell\\open\\command");
      if (root == HKEY_LOCAL_MACHINE) CreateKeyPath(HKEY_CLASSES_ROOT, name + L"\\shell\\open");
      if (i % 40 == 0) SetText(root, client + L"\\Capabilities\\Foreign", L"kept", L"other's");
    }
  }
  SetText(HKEY_LOCAL_MACHINE, std::wstring(kClients) + L"\\zz Quorvella last\\shell\\open\\command",
          nullptr, L"\"C:\\Found Here\\Quorvella\\chrome.exe\" --flag");
  return population;
}

std::vector<std::wstring> SubkeyNames(HKEY root, const std::wstring& path) {
  std::vector<std::wstring> names;
  RegKey key;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) {
    return names;
  }
  wchar_t name[256];
  for (DWORD index = 0;; ++index) {
    DWORD size = 256;
    if (RegEnumKeyExW(key.Get(), index, name, &size, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(RegistryScaleTest, TwoThousandSubkeysAreSearchedAndCleanedKeepingForeignKeys) {
  RegistrySandbox sandbox;
  Population population = Populate(2000);
  ASSERT_EQ(population.removedNames.size() + population.keptNames.size(), 2000u);

  WideText found;
  ASSERT_TRUE(FindExistingInstallDir(&found));
  EXPECT_EQ(Narrow(found.Get()), "C:\\Found Here\\Quorvella");

  RemovePreviousRegistrations();

  std::vector<std::wstring> kept = population.keptNames;
  std::sort(kept.begin(), kept.end());
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    SCOPED_TRACE(root == HKEY_CURRENT_USER ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE");
    EXPECT_EQ(SubkeyNames(root, kClients), kept);
    for (const std::wstring& name : kept) {
      std::wstring client = std::wstring(kClients) + L"\\" + name;
      if (name.compare(0, 5, L"Other") == 0) {
        EXPECT_TRUE(SameLines(ReadTree(root, client),
                              {L"shell\\open\\command|@|REG_SZ|\"C:\\Other\\other.exe\""}));
        EXPECT_TRUE(KeyExists(root, L"Software\\Classes\\" + name + L"\\shell\\open\\command"));
      } else {
        // Ours with a foreign key: the listed keys are gone, the foreign key and its parents stay.
        EXPECT_TRUE(SameLines(ReadTree(root, client),
                              {L"Capabilities\\Foreign|kept|REG_SZ|other's"}));
      }
    }
    for (const std::wstring& name : population.removedNames) {
      EXPECT_FALSE(KeyExists(root, L"Software\\Classes\\" + name)) << Narrow(name);
    }
  }
  for (const std::wstring& name : population.removedNames) {
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, name)) << Narrow(name);
  }
  WideText after;
  EXPECT_FALSE(FindExistingInstallDir(&after)) << Narrow(after.Get());
}

}  // namespace
