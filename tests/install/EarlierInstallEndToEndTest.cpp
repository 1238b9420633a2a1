// What setup takes for an earlier install and what a reinstall does to it: a running program
// of it stops the run before anything changes, files the user put into the folder survive,
// files only the earlier payload had go, and a folder without a record counts only where the
// Uninstall entry points at it.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/Distribution.h"
#include "support/FileSystem.h"
#include "support/InstallRecord.h"
#include "support/InstallTraces.h"
#include "support/SetupLogFile.h"
#include "support/SetupProcess.h"
#include "support/UnattendedExitCodes.h"

namespace {

using namespace testing_support;

const wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvella";

// The entries of `tree` (ListTreeWithContents lines) that start with one of `names`.
std::vector<std::wstring> EntriesUnder(const std::vector<std::wstring>& tree,
                                       const std::vector<std::wstring>& names) {
  std::vector<std::wstring> entries;
  for (const std::wstring& entry : tree) {
    for (const std::wstring& name : names) {
      if (entry.compare(0, name.size(), name) == 0) entries.push_back(entry);
    }
  }
  return entries;
}

class EarlierInstallTest : public testing::Test {
 protected:
  void SetUp() override {
    RemoveRegistration();
    root_ = FreshTestFolder();
    distribution_ = MakeDistribution(root_ + L"\\dist");
    target_ = root_ + L"\\Quorvella";
  }
  void TearDown() override { RemoveRegistration(); }

  std::wstring root_;
  Distribution distribution_;
  std::wstring target_;
};

// A program of the earlier install that runs keeps its file busy: the browser itself, its
// uninstaller, a module another program has mapped. Nothing of the install may change, the run
// says so, and once the program has ended the same run goes through.
TEST_F(EarlierInstallTest, ARunningProgramOfTheEarlierInstallStopsTheRunBeforeAnythingChanges) {
  CopyFileOrFail(distribution_.payload + L"\\chrome.exe", distribution_.payload + L"\\chrome_elf.dll");
  const std::vector<std::wstring> installed = With(InstalledTree(), {L"chrome_elf.dll"});
  ASSERT_EQ(RunUnattendedInstall(target_, distribution_.folder).exitCode, kExitSucceeded);
  ASSERT_EQ(ListTree(target_), installed);

  for (const wchar_t* name : {L"chrome.exe", L"uninstall.exe", L"chrome_elf.dll"}) {
    SCOPED_TRACE(Narrow(name));
    const std::wstring program = target_ + L"\\" + name;
    FolderSnapshot everything(root_);
    // A started program that has not run a single instruction yet has its image mapped all the
    // same; a module is mapped into this test's own process.
    PROCESS_INFORMATION running = {};
    HMODULE module = nullptr;
    if (std::wstring(name).find(L".dll") != std::wstring::npos) {
      module = LoadLibraryExW(program.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
      ASSERT_NE(module, nullptr) << "error " << GetLastError();
    } else {
      STARTUPINFOW startup = {};
      startup.cb = sizeof startup;
      std::wstring commandLine = L"\"" + program + L"\"";
      ASSERT_TRUE(CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE,
                                 CREATE_SUSPENDED, nullptr, root_.c_str(), &startup, &running))
          << "error " << GetLastError();
    }

    SetupOutcome outcome = RunUnattendedInstall(target_, distribution_.folder, {ClearingFailedBox()});

    if (module != nullptr) FreeLibrary(module);
    if (running.hProcess != nullptr) {
      TerminateProcess(running.hProcess, 0);
      EXPECT_EQ(WaitForSingleObject(running.hProcess, 10000), WAIT_OBJECT_0);
      CloseHandle(running.hThread);
      CloseHandle(running.hProcess);
    }
    EXPECT_EQ(outcome.exitCode, kExitInUse);
    everything.ExpectUnchanged("the earlier install or the distribution");

    EXPECT_EQ(RunUnattendedInstall(target_, distribution_.folder).exitCode, kExitSucceeded);
    EXPECT_EQ(ListTree(target_), installed);
    EXPECT_EQ(TopLevelNames(root_), (std::vector<std::wstring>{L"dist\\", L"Quorvella\\"}));
  }
}

// The earlier payload had files the new one has not; the user saved files of their own in the
// install folder, and started the browser once, which left its record there. The reinstall
// keeps the user's entries as they were and drops what only the earlier payload had.
TEST_F(EarlierInstallTest, AUserFileSurvivesAReinstallAndAFileOnlyTheEarlierPayloadHadIsGone) {
  Distribution older = MakeDistribution(root_ + L"\\older-dist");
  WriteTextFile(older.payload + L"\\old-only.dat", "only the earlier payload had this");
  WriteTextFile(older.payload + L"\\Old Folder\\inside.dat", "and this");
  WriteTextFile(older.payload + L"\\132.0.6834.226\\Locales\\fr.pak", "fr");
  ASSERT_EQ(RunUnattendedInstall(target_, older.folder).exitCode, kExitSucceeded);
  EXPECT_EQ(RecordedNames(target_),
            With(PayloadTopLevelNames(), {L"old-only.dat", L"Old Folder"}));

  WriteTextFile(target_ + L"\\Bookmarks.html", "<dl>years of bookmarks</dl>");
  WriteTextFile(target_ + L"\\My Notes\\todo.txt", "renew the passport");
  WriteTextFile(target_ + L"\\My Notes\\Old\\2019.txt", "done");
  ASSERT_TRUE(SetFileAttributesW((target_ + L"\\My Notes\\todo.txt").c_str(),
                                 FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  const DWORD todoAttributes = GetFileAttributesW((target_ + L"\\My Notes\\todo.txt").c_str());
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION browser = {};
  std::wstring commandLine = L"\"" + target_ + L"\\chrome.exe\" --first-run";
  ASSERT_TRUE(CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &browser));
  EXPECT_EQ(WaitForSingleObject(browser.hProcess, 10000), WAIT_OBJECT_0);
  CloseHandle(browser.hThread);
  CloseHandle(browser.hProcess);
  const std::vector<std::wstring> userEntries = {L"Bookmarks.html", L"chrome.exe.cmdline.txt",
                                                 L"My Notes\\"};
  const std::vector<std::wstring> userFiles = EntriesUnder(ListTreeWithContents(target_), userEntries);
  ASSERT_EQ(userFiles.size(), 6u);

  EXPECT_EQ(RunUnattendedInstall(target_, distribution_.folder).exitCode, kExitSucceeded);
  EXPECT_EQ(ListTree(target_),
            With(InstalledTree(), {L"Bookmarks.html", L"chrome.exe.cmdline.txt", L"My Notes\\",
                                   L"My Notes\\Old\\", L"My Notes\\Old\\2019.txt",
                                   L"My Notes\\todo.txt"}));
  EXPECT_EQ(EntriesUnder(ListTreeWithContents(target_), userEntries), userFiles);
  EXPECT_EQ(GetFileAttributesW((target_ + L"\\My Notes\\todo.txt").c_str()), todoAttributes);
  EXPECT_EQ(RecordedNames(target_), PayloadTopLevelNames()) << "the record names the user's files";
  EXPECT_EQ(TopLevelNames(root_),
            (std::vector<std::wstring>{L"dist\\", L"older-dist\\", L"Quorvella\\"}));

  // Another reinstall still keeps them.
  EXPECT_EQ(RunUnattendedInstall(target_, distribution_.folder).exitCode, kExitSucceeded);
  EXPECT_EQ(EntriesUnder(ListTreeWithContents(target_), userEntries), userFiles);
}

// A user's entry that has the name of an entry of the new payload cannot be kept beside it
// and is not setup's to replace: the run is refused, naming it, and changes nothing.
TEST_F(EarlierInstallTest, AUserEntryNamedLikeAnEntryOfTheNewPayloadIsRefusedByName) {
  ASSERT_EQ(RunUnattendedInstall(target_, distribution_.folder).exitCode, kExitSucceeded);
  WriteTextFile(target_ + L"\\notes.txt", "the user's notes");
  Distribution newer = MakeDistribution(root_ + L"\\newer-dist");
  WriteTextFile(newer.payload + L"\\notes.txt", "release notes");
  FolderSnapshot everything(root_);
  SetupOutcome outcome = RunUnattendedInstall(target_, newer.folder, {RefusalBox(target_)});
  EXPECT_EQ(outcome.exitCode, kExitRefused);
  ASSERT_EQ(outcome.boxes.size(), 1u);
  EXPECT_NE(outcome.boxes[0].text.find(L"notes.txt"), std::wstring::npos)
      << Describe(outcome.boxes[0]);
  everything.ExpectUnchanged("the earlier install or the distributions");
}

// Installs made before the record existed: a folder holding chrome.exe is one only where the
// Uninstall entry of either root says the browser is installed; what the new payload names is
// then replaced, and the rest (here an older version's folder) kept. Any other folder with
// content is refused as it was.
TEST_F(EarlierInstallTest, AFolderWithoutARecordCountsOnlyWhereTheUninstallEntryPointsAtIt) {
  auto makeLegacyInstall = [this] {
    if (PathExists(target_)) DeleteTestTree(target_);
    WriteTextFile(target_ + L"\\chrome.exe", "old browser");
    WriteTextFile(target_ + L"\\uninstall.exe", "old uninstaller");
    WriteTextFile(target_ + L"\\131.0.6778.205\\resources.pak", "old resources");
  };
  auto registerAt = [](HKEY root, const std::wstring& folder) {
    ASSERT_EQ(RegSetKeyValueW(root, kUninstallKey, L"InstallLocation", REG_SZ, folder.c_str(),
                              static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  };
  std::wstring upperCase = target_;
  CharUpperBuffW(&upperCase[0], static_cast<DWORD>(upperCase.size()));

  const struct {
    const char* what;
    HKEY root;  // null: no Uninstall entry
    std::wstring installLocation;
    bool accepted;
  } cases[] = {
      {"no Uninstall entry", nullptr, L"", false},
      {"the entry names another folder", HKEY_CURRENT_USER, root_ + L"\\Elsewhere", false},
      {"the entry names a folder inside it", HKEY_LOCAL_MACHINE, target_ + L"\\131.0.6778.205", false},
      {"the current user's entry", HKEY_CURRENT_USER, target_, true},
      {"the all-users entry", HKEY_LOCAL_MACHINE, target_, true},
      {"the entry names it in other case", HKEY_CURRENT_USER, upperCase, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveRegistration();
    makeLegacyInstall();
    if (c.root != nullptr) registerAt(c.root, c.installLocation);
    if (c.accepted) {
      EXPECT_EQ(RunUnattendedInstall(target_, distribution_.folder).exitCode, kExitSucceeded);
      EXPECT_EQ(ListTree(target_), With(InstalledTree(), {L"131.0.6778.205\\",
                                                          L"131.0.6778.205\\resources.pak"}));
      EXPECT_EQ(TopLevelNames(root_), (std::vector<std::wstring>{L"dist\\", L"Quorvella\\"}));
    } else {
      FolderSnapshot everything(root_);
      SetupOutcome outcome = RunUnattendedInstall(
          target_, distribution_.folder, {RefusalBox(target_, L"not an earlier Quorvella install")});
      EXPECT_EQ(outcome.exitCode, kExitRefused);
      everything.ExpectUnchanged("the folder");
    }
  }
}

// An install made before records, known only by its Add/Remove Programs entry, holding a file
// and a profile folder of the user's (a portable browser's folder the entry names, say): the
// upgrade keeps both with their content, whether the folder is named or found through the entry,
// and the log names each entry it kept.
TEST_F(EarlierInstallTest, AnInstallWithoutARecordKeepsWhatTheNewPayloadDoesNotName) {
  const std::wstring logs = root_ + L"\\logs";
  CreateFolders(logs);
  for (bool named : {true, false}) {
    SCOPED_TRACE(named ? "--silent --path=" : "--silent alone");
    RemoveRegistration();
    if (PathExists(target_)) DeleteTestTree(target_);
    WriteTextFile(target_ + L"\\chrome.exe", "old browser");
    WriteTextFile(target_ + L"\\uninstall.exe", "old uninstaller");
    WriteTextFile(target_ + L"\\notes.txt", "the user's notes");
    WriteTextFile(target_ + L"\\User Data\\Default\\Cookies", "the user's cookies");
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kUninstallKey, L"InstallLocation", REG_SZ,
                              target_.c_str(),
                              static_cast<DWORD>((target_.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    std::wstring log = logs + (named ? L"\\named.log" : L"\\alone.log");
    std::wstring arguments = L"--silent --no_registry_writes \"--log=" + log + L"\"";
    if (named) arguments += L" " + PathArgument(target_);
    SetupOutcome outcome = RunSetup(arguments, distribution_.folder);
    EXPECT_EQ(outcome.exitCode, kExitSucceeded);
    EXPECT_EQ(ListTree(target_), With(InstalledTree(), {L"notes.txt", L"User Data\\",
                                                        L"User Data\\Default\\",
                                                        L"User Data\\Default\\Cookies"}));
    EXPECT_EQ(ReadTextFile(target_ + L"\\notes.txt"), "the user's notes");
    EXPECT_EQ(ReadTextFile(target_ + L"\\User Data\\Default\\Cookies"), "the user's cookies");
    EXPECT_EQ(ReadTextFile(target_ + L"\\chrome.exe"),
              ReadTextFile(distribution_.payload + L"\\chrome.exe"));
    EXPECT_EQ(TopLevelNames(root_),
              (std::vector<std::wstring>{L"dist\\", L"logs\\", L"Quorvella\\"}));
    std::vector<std::string> kept;
    for (const std::string& event : ReadLogEvents(log)) {
      if (event.find("kept: not named by the new payload; setup cannot tell whether it is the "
                     "browser's or yours") != std::string::npos) {
        kept.push_back(event);
      }
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{
                        "The earlier install has no record: \"User Data\" kept: not named by the "
                        "new payload; setup cannot tell whether it is the browser's or yours.",
                        "The earlier install has no record: \"notes.txt\" kept: not named by the "
                        "new payload; setup cannot tell whether it is the browser's or yours."}));
  }
}

// The record as an editor saves it again: with a byte order mark, with LF line ends, as UTF-16,
// with a line added by hand (a name outside ASCII, and lines that name no plain entry). Each is
// still the record: the entries it names are replaced, the user's files stay.
TEST_F(EarlierInstallTest, ARecordSavedAgainByAnEditorStillKeepsTheUsersFiles) {
  ASSERT_EQ(RunUnattendedInstall(target_, distribution_.folder).exitCode, kExitSucceeded);
  std::string crlf = InstallRecordText(PayloadTopLevelNames());
  std::string lf;
  for (char c : crlf) {
    if (c != '\r') lf += c;
  }
  std::wstring wide = Widen(crlf);
  std::string utf16 = "\xFF\xFE";
  for (wchar_t c : wide) {
    utf16 += static_cast<char>(c & 0xFF);
    utf16 += static_cast<char>(c >> 8);
  }
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"with a byte order mark", "\xEF\xBB\xBF" + crlf},
      {"with LF line ends", lf},
      {"as UTF-16 with a byte order mark", utf16},
      {"with lines added by hand",
       crlf + Narrow(L"Lesezeichen-\u00dcbersicht.txt") + "\r\n\r\n..\\escape\r\nC:\\x\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteTextFile(target_ + L"\\" + kInstallRecordName, c.text);
    WriteTextFile(target_ + L"\\Bookmarks.html", "<dl>years of bookmarks</dl>");
    WriteTextFile(target_ + L"\\My Notes\\todo.txt", "renew the passport");
    std::vector<std::wstring> userFiles =
        EntriesUnder(ListTreeWithContents(target_), {L"Bookmarks.html", L"My Notes\\"});
    EXPECT_EQ(RunUnattendedInstall(target_, distribution_.folder).exitCode, kExitSucceeded);
    EXPECT_EQ(ListTree(target_),
              With(InstalledTree(), {L"Bookmarks.html", L"My Notes\\", L"My Notes\\todo.txt"}));
    EXPECT_EQ(EntriesUnder(ListTreeWithContents(target_), {L"Bookmarks.html", L"My Notes\\"}),
              userFiles);
    EXPECT_EQ(RecordedNames(target_), PayloadTopLevelNames()) << "written anew by the run";
  }
}

// A file of the record's name that cannot be read as one: setup cannot tell the user's files
// from the install's, so it refuses, naming the record, and changes nothing.
TEST_F(EarlierInstallTest, AFolderWhoseRecordIsNotOneIsRefused) {
  const struct {
    const char* what;
    std::string recordText;
  } cases[] = {
      {"another header", "Quorvella install record 2\r\nchrome.exe\r\n"},
      {"no header", "chrome.exe\r\n"},
      {"an empty record", ""},
      {"bytes that are no text", "Quorvella install record 1\r\n\xC3\x28\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (PathExists(target_)) DeleteTestTree(target_);
    WriteTextFile(target_ + L"\\chrome.exe", "a browser of someone else");
    WriteTextFile(target_ + L"\\" + kInstallRecordName, c.recordText);
    FolderSnapshot everything(root_);
    ExpectedBox refusal = RefusalBox(target_, L"the record in which setup lists what it "
                                              L"installed there cannot be read");
    SetupOutcome outcome = RunUnattendedInstall(target_, distribution_.folder, {refusal});
    EXPECT_EQ(outcome.exitCode, kExitRefused);
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_NE(outcome.boxes[0].text.find(L"\"" + target_ + L"\\" + kInstallRecordName + L"\""),
              std::wstring::npos)
        << Describe(outcome.boxes[0]);
    everything.ExpectUnchanged("the folder");
  }
}

}  // namespace
