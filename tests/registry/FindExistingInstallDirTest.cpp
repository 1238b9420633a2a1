// The lookup of an existing install folder through the registered open command.
#include <windows.h>

#include <cwchar>
#include <string>

#include <gtest/gtest.h>

#include "common/Handles.h"
#include "common/WideText.h"
#include "registry/ExpectedLayout.h"
#include "registry/FindExistingInstallDir.h"
#include "registry/RegisterBrowser.h"
#include "registry/RegistryTree.h"
#include "support/RegistrySandbox.h"

namespace {

using namespace registry_test;
using testing_support::RegistrySandbox;

// Seeds browser client keys into a scratch registry and checks which install folder
// FindExistingInstallDir recovers from their open commands. SetCommand and SetUnterminatedCommand
// write single commands below the StartMenuInternet key, RegisterBrowser writes a whole
// registration, and Lookup turns the outcome into one string to compare. A RegistrySandbox has to
// exist before the first write and last until the final lookup, so each table entry gets a new
// one.
const std::wstring kStartMenu = kStartMenuInternetKey;

// The folder the lookup found, or "<none>". The text it is given holds something already, which
// the lookup has to replace (and leave empty when it finds nothing).
std::wstring Lookup() {
  WideText folder(L"stale");
  if (!FindExistingInstallDir(&folder)) {
    EXPECT_EQ(folder.Length(), 0u) << Narrow(folder.Get());
    return L"<none>";
  }
  // wcslen stops at the first null, so the two counts differ when the length takes in a null
  // copied from the registry data.
  EXPECT_EQ(std::wcslen(folder.Get()), folder.Length()) << "a null inside the folder";
  return std::wstring(folder.Get(), folder.Length());
}

void SetCommand(HKEY root, const std::wstring& client, const std::wstring& command) {
  SetText(root, kStartMenu + L"\\" + client + L"\\shell\\open\\command", nullptr, command);
}

// Stores `command` as the open command's REG_SZ data of exactly its own length in bytes, no
// terminator counted.
void SetUnterminatedCommand(HKEY root, const std::wstring& client, std::wstring command) {
  const std::wstring path = kStartMenu + L"\\" + client + L"\\shell\\open\\command";
  command += L'x';  // Wine adds a terminator when the character after the data is one
  // The size leaves out the character appended above: a command of 260 characters is 261 long
  // here, and (261 - 1) * 2 gives 520 bytes.
  ASSERT_EQ(RegSetKeyValueW(root, path.c_str(), nullptr, REG_SZ, command.c_str(),
                            static_cast<DWORD>((command.size() - 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  RegKey key;
  ASSERT_EQ(RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.Receive()), ERROR_SUCCESS);
  DWORD size = 0;
  // Asking for the size alone shows whether the data was kept as given; an added terminator would
  // turn 520 bytes into 522 and the case would no longer test unterminated data.
  RegQueryValueExW(key.Get(), nullptr, nullptr, nullptr, nullptr, &size);
  ASSERT_EQ(size, (command.size() - 1) * sizeof(wchar_t)) << "the stored size";
}

TEST(FindExistingInstallDirTest, FindsNoneWithoutAMatchingClient) {
  RegistrySandbox sandbox;
  EXPECT_EQ(Lookup(), L"<none>");  // neither StartMenuInternet key exists
  SetCommand(HKEY_CURRENT_USER, L"Firefox", L"\"C:\\Firefox\\firefox.exe\" %1");
  // Client names are matched with case: "Quorella", "Quorvella" and "AQuorella" are accepted in
  // the tests below, this lower-case one is not, although its command is well formed.
  SetCommand(HKEY_LOCAL_MACHINE, L"quorvella", L"\"C:\\Lower\\chrome.exe\" %1");
  EXPECT_EQ(Lookup(), L"<none>");
}

TEST(FindExistingInstallDirTest, RecoversTheFolderTheRegistrationWrote) {
  const std::wstring folders[] = {
      L"C:\\Apps\\Quorvella",
      L"C:\\Program Files\\Quorvella Br\u00f6wser \u6d4f\u89c8\u5668",
      L"D:\\Apps\\Quorvella\\",  // given with a trailing backslash, it comes back with it
  };
  for (const std::wstring& folder : folders) {
    SCOPED_TRACE(Narrow(folder));
    RegistrySandbox sandbox;
    RegisterBrowser(folder.c_str(), kAllUsersRoots, nullptr);
    // For the folder ending in a backslash the registered command has two in front of chrome.exe;
    // cutting at the last one leaves the other in the result.
    EXPECT_EQ(Lookup(), folder);
    EXPECT_EQ(Lookup(), folder);  // it changed nothing
  }
}

TEST(FindExistingInstallDirTest, TakesTheFirstReadableMatchCurrentUserFirst) {
  struct Case {
    const char* what;
    // A lambda without captures converts to this plain pointer, so building the table writes
    // nothing; the writes happen when the loop calls it, inside that case's sandbox.
    void (*seed)();
    const wchar_t* expected;
  };
  const Case cases[] = {
      {"both roots registered",
       [] {
         SetCommand(HKEY_CURRENT_USER, L"Quorella", L"\"C:\\User\\chrome.exe\" --single-argument %1");
         SetCommand(HKEY_LOCAL_MACHINE, L"Quorella", L"\"C:\\Machine\\chrome.exe\" %1");
       },
       L"C:\\User"},
      {"two matches in one root, first in enumeration order",
       [] {
         SetCommand(HKEY_LOCAL_MACHINE, L"Quorvella", L"\"C:\\Second\\chrome.exe\"");
         // Written last but expected as the result, so the order of writing does not decide.
         SetCommand(HKEY_LOCAL_MACHINE, L"AQuorella", L"\"C:\\First\\chrome.exe\"");
       },
       L"C:\\First"},
      {"a match without a command is skipped for the next one",
       [] {
         CreateKeyPath(HKEY_CURRENT_USER, kStartMenu + L"\\AQuorella\\shell");
         SetCommand(HKEY_CURRENT_USER, L"Quorella", L"\"C:\\Next\\chrome.exe\"");
       },
       L"C:\\Next"},
      {"a foreign client name of the longest length a key may have does not end the search",
       [] {
         CreateKeyPath(HKEY_CURRENT_USER, kStartMenu + L"\\" + std::wstring(255, L'A'));
         SetCommand(HKEY_CURRENT_USER, L"Quorella", L"\"C:\\After\\chrome.exe\"");
       },
       L"C:\\After"},
      {"a command too long for 520 bytes is skipped for the other root",
       [] {
         // The quote, "C:\" and 256 letters make 260 characters, which is 520 bytes before a
         // terminator is counted and 522 with it.
         SetCommand(HKEY_CURRENT_USER, L"Quorella", L"\"C:\\" + std::wstring(256, L'x'));
         SetCommand(HKEY_LOCAL_MACHINE, L"Quorella", L"\"C:\\Machine\\chrome.exe\"");
       },
       L"C:\\Machine"},
      {"a command without a leading quote gives the text before its last backslash",
       [] { SetCommand(HKEY_CURRENT_USER, L"Quorella", L"C:\\Bare\\chrome.exe --flag"); },
       L"C:\\Bare"},
      {"a quoted command without a backslash gives an empty folder, not none",
       [] { SetCommand(HKEY_CURRENT_USER, L"Quorella", L"\"chrome.exe\" %1"); },
       L""},
      {"no backslash gives an empty folder, not none",
       [] { SetCommand(HKEY_CURRENT_USER, L"Quorella", L"chrome.exe --single-argument %1"); },
       L""},
      {"an empty command gives an empty folder",
       [] { SetCommand(HKEY_CURRENT_USER, L"Quorella", L""); },
       L""},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.what);
    RegistrySandbox sandbox;
    entry.seed();
    EXPECT_EQ(Lookup(), entry.expected);
  }
}

TEST(FindExistingInstallDirTest, ACommandFillingAll520BytesWithoutTerminatorIsCutSafely) {
  // 4 characters in front of 200 letters make this 204 long.
  const std::wstring head = L"\"C:\\" + std::wstring(200, L'f');
  struct Case {
    std::wstring command;  // 260 characters
    std::wstring expected;
  };
  // The first command is 204 + 1 + 55 = 260 characters; dropping the quote and everything from the
  // last backslash leaves 203. The last command has its only backslash at index 259, so a reader
  // that gave up the final character to a terminator would find no backslash and return an empty
  // folder.
  const Case cases[] = {
      {head + L"\\" + std::wstring(259 - head.size(), L'e'), head.substr(1)},
      {std::wstring(260, L'n'), L""},
      {std::wstring(259, L'n') + L"\\", std::wstring(259, L'n')},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.expected.size());
    ASSERT_EQ(entry.command.size(), 260u);
    RegistrySandbox sandbox;
    SetUnterminatedCommand(HKEY_CURRENT_USER, L"Quorella", entry.command);
    EXPECT_EQ(Lookup(), entry.expected);
  }
}

}  // namespace
