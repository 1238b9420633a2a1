// Unattended runs as deployment tools drive them: the exit code of each outcome, where its box is
// seen and in a window station nobody sees; a standard user's install for all users; an install
// that could not write all of its registration; the log of a run; upgrades without a folder.
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/Distribution.h"
#include "support/FileSystem.h"
#include "support/HiddenWindowStation.h"
#include "support/InstallRecord.h"
#include "support/InstallTraces.h"
#include "support/RegistryProtection.h"
#include "support/ScopedDrives.h"
#include "support/SetupLogFile.h"
#include "support/SetupProcess.h"
#include "support/UnattendedExitCodes.h"

namespace {

using namespace testing_support;

const wchar_t kRootRefusalText[] =
    L"Quorvella cannot be installed into the folder \"C:\\\": it is the root of a drive or network "
    L"share.\nPlease choose another folder and try again.";
const char kHiddenStationEvent[] =
    "Window station: not interactive; no message box is shown and the setup window is not opened";

std::wstring Quoted(const wchar_t* option, const std::wstring& value) {
  return L"\"" + std::wstring(option) + value + L"\"";
}

// A box as the log tells it: on one line, its line breaks written as " / ".
std::string LoggedBox(bool shown, const std::wstring& caption, const std::wstring& text) {
  std::string event = std::string(shown ? "Message box shown: [" : "Message box not shown: [") +
                      Narrow(caption) + "] ";
  for (char c : Narrow(text)) event += c == '\n' ? std::string(" / ") : std::string(1, c);
  return event;
}

bool Holds(const std::vector<std::string>& events, const std::string& event) {
  return std::find(events.begin(), events.end(), event) != events.end();
}

// Every one of `wanted` occurs in `events`, in this order; other events may come between.
void ExpectInOrder(const std::vector<std::string>& events, const std::vector<std::string>& wanted) {
  size_t next = 0;
  for (const std::string& event : events) {
    if (next < wanted.size() && event == wanted[next]) ++next;
  }
  std::string all;
  for (const std::string& event : events) all += "\n  " + event;
  EXPECT_EQ(next, wanted.size()) << "missing or out of order: \""
                                 << (next < wanted.size() ? wanted[next] : "")
                                 << "\"; the log:" << all;
}

std::string ExitEvent(DWORD code, const char* meaning) {
  return "Exit code " + std::to_string(code) + ": " + meaning;
}

const char kPartlyInstalledMeaning[] =
    "installed, but not all of its registration, font or shortcuts";
const wchar_t kFontListKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
const wchar_t kFontValue[] = L"Segoe UI Emoji   (TrueType)";

std::wstring KnownFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  EXPECT_EQ(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path), S_OK) << csidl;
  return path;
}

// Where the emoji font goes: "<Windows>\Fonts\NotoEmoji.ttf".
std::wstring InstalledFont() { return KnownFolder(CSIDL_FONTS) + L"\\NotoEmoji.ttf"; }

class UnattendedDeploymentTest : public testing::Test {
 protected:
  void SetUp() override {
    RemoveRegistration();
    root_ = FreshTestFolder();
    distribution_ = MakeDistribution(root_ + L"\\dist");
    logs_ = root_ + L"\\logs";
    CreateFolders(logs_);
  }
  void TearDown() override {
    RemoveRegistration();
    RemoveLinks();
    // Only there when an install for all users into the default folder went through.
    RemoveInstallFolder(KnownFolder(CSIDL_PROGRAM_FILES) + L"\\Quorvella");
  }

  std::wstring root_;
  std::wstring logs_;
  Distribution distribution_;
};

struct OutcomeCase {
  const char* what;
  std::wstring arguments;  // besides "--silent --no_registry_writes" and the log
  std::wstring directory;  // the current directory
  DWORD exitCode;
  const char* meaning;     // as the log's last line says it
  std::wstring caption;    // of the run's one box; empty: no box
  std::wstring text;
  std::wstring heldOpen = L"";  // a file held open without sharing during the run
  // The marker of another setup at work, made and held open as that setup holds it during the
  // run, then removed.
  std::wstring marker = L"";
};

TEST_F(UnattendedDeploymentTest, EachOutcomeHasItsExitCodeWhereBoxesAreSeenAndWhereNobodySeesThem) {
  HiddenWindowStation station;
  ASSERT_TRUE(station.Ready());
  std::wstring earlier = root_ + L"\\earlier";
  ASSERT_EQ(RunSetup(L"--silent --no_registry_writes " + Quoted(L"--path=", earlier),
                     distribution_.folder).exitCode, 1u);
  std::wstring target = root_ + L"\\target";
  std::wstring noPayload = root_ + L"\\no-payload";
  CreateFolders(noPayload);
  Distribution noFont = MakeDistribution(root_ + L"\\no-font");
  ASSERT_TRUE(DeleteFileW(noFont.font.c_str()));
  DeleteFileW(InstalledFont().c_str());  // an earlier install's font would count as in place
  // 255 characters: the payload folder's path would pass 259.
  std::wstring deep = root_ + L"\\" + std::wstring(254 - root_.size(), L'd');
  CreateFolders(deep);
  const std::wstring toTarget = Quoted(L"--path=", target);
  const OutcomeCase cases[] = {
      {"a good install", toTarget, distribution_.folder, 1, "unattended install succeeded", L"",
       L""},
      {"a refused folder", L"--path=C:\\", distribution_.folder, 5,
       "the folder or the command line cannot be used", kSetupCaption, kRootRefusalText},
      {"no folder", L"", distribution_.folder, 5, "the folder or the command line cannot be used",
       kSetupCaption, kNoFolderText},
      {"a file of the earlier install in use", Quoted(L"--path=", earlier), distribution_.folder, 3,
       "a file of the earlier install is in use, retry later", kSetupCaption,
       ClearingFailedBox(earlier + L"\\chrome.exe").text, earlier + L"\\chrome.exe"},
      {"another setup at work on the folder", Quoted(L"--path=", earlier), distribution_.folder, 3,
       "another run of setup is installing into the same folder, retry later", kSetupCaption,
       L"Another run of setup is installing Quorvella into the folder \"" + earlier +
           L"\" now. Please wait until it has ended, then run setup again.",
       L"", earlier + L".~setup"},
      {"no payload", toTarget, noPayload, 6, "the payload folder is missing or incomplete",
       L"Error", L"Error. Win32 error code is 2"},
      {"another failure", toTarget, deep, 2, "unattended install failed", L"Error",
       L"Error. Win32 error code is 206"},
      {"installed, the font missing", toTarget + L" --install_emoji", noFont.folder, 8,
       kPartlyInstalledMeaning, kSetupCaption,
       PartlyInstalledBox(target, noFont.font, ERROR_FILE_NOT_FOUND, 0, NotWritten::kFont).text},
  };
  std::vector<std::wstring> earlierTree = ListTree(earlier);
  int index = 0;
  for (const OutcomeCase& c : cases) {
    for (bool seen : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.what << (seen ? ", boxes seen" : ", nobody sees"));
      std::wstring log = logs_ + L"\\" + std::to_wstring(++index) + L".log";
      std::wstring arguments =
          L"--silent --no_registry_writes " + c.arguments + L" " + Quoted(L"--log=", log);
      HANDLE held = c.heldOpen.empty() ? INVALID_HANDLE_VALUE
                                       : CreateFileW(c.heldOpen.c_str(), GENERIC_READ, 0, nullptr,
                                                     OPEN_EXISTING, 0, nullptr);
      ASSERT_TRUE(c.heldOpen.empty() || held != INVALID_HANDLE_VALUE) << GetLastError();
      if (!c.marker.empty()) {
        WriteTextFile(c.marker,
                      "Quorvella Setup is at work here. Setup removes this file when it ends.\r\n");
        held = CreateFileW(c.marker.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE) << GetLastError();
      }
      DWORD exitCode = STILL_ACTIVE;
      if (seen) {
        std::vector<ExpectedBox> boxes;
        if (!c.caption.empty()) boxes.push_back({c.caption, c.text});
        exitCode = RunSetup(arguments, c.directory, boxes).exitCode;
      } else {
        // A box shown there would wait for ever.
        SetupProcess setup(arguments, c.directory, WindowsVersion::kWin10, station.Desktop());
        EXPECT_TRUE(setup.WaitForExit(20000)) << "the run did not end within 20 seconds";
        exitCode = setup.ExitCode();
      }
      if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
      if (!c.marker.empty()) {
        EXPECT_TRUE(DeleteFileW(c.marker.c_str())) << GetLastError();
      }
      EXPECT_EQ(exitCode, c.exitCode);

      std::vector<std::string> events = ReadLogEvents(log);
      ASSERT_FALSE(events.empty());
      EXPECT_TRUE(Holds(events, seen ? "Window station: interactive" : kHiddenStationEvent));
      if (!c.caption.empty()) {
        EXPECT_TRUE(Holds(events, LoggedBox(seen, c.caption, c.text)));
      }
      for (const std::string& event : events) {
        if (!c.caption.empty()) break;
        EXPECT_EQ(event.find("Message box"), std::string::npos) << event;
      }
      EXPECT_EQ(events.back(), ExitEvent(c.exitCode, c.meaning));
      if (c.exitCode == 1 || c.exitCode == 8) {
        EXPECT_EQ(ListTree(target), InstalledTree());
        DeleteTestTree(target);
      }
      EXPECT_FALSE(PathExists(target)) << "a failed run installed something";
      EXPECT_EQ(ListTree(earlier), earlierTree) << "the earlier install changed";
    }
  }
}

// A drive too small for the payload, where boxes are seen and where nobody sees them: exit code
// 4, the box (or its text in the log) with the figures, and nothing on the drive.
TEST_F(UnattendedDeploymentTest, NotEnoughSpaceExitsFourWhereBoxesAreSeenAndWhereNobodySeesThem) {
  SKIP_WITHOUT_TMPFS_DRIVES();
  HiddenWindowStation station;
  ASSERT_TRUE(station.Ready());
  Distribution large = MakeDistribution(root_ + L"\\large");
  WriteTextFile(large.payload + L"\\resources.pak", std::string(2 * 1024 * 1024, 'r'));
  ScopedTmpfsDrive drive(L'L', "size=1m");
  ASSERT_TRUE(drive.Ready());
  const std::wstring target = drive.Root() + L"\\Quorvella";
  const std::wstring shortOfSpace = L"there is not enough free space on its drive. Quorvella needs 3 MB";
  for (bool seen : {true, false}) {
    SCOPED_TRACE(seen ? "boxes seen" : "nobody sees");
    std::wstring log = logs_ + (seen ? L"\\seen.log" : L"\\hidden.log");
    std::wstring arguments = L"--silent --no_registry_writes " + Quoted(L"--path=", target) + L" " +
                             Quoted(L"--log=", log);
    DWORD exitCode = STILL_ACTIVE;
    if (seen) {
      ExpectedBox box{kSetupCaption, shortOfSpace};
      box.textContains = true;
      exitCode = RunSetup(arguments, large.folder, {box}).exitCode;
    } else {
      SetupProcess setup(arguments, large.folder, WindowsVersion::kWin10, station.Desktop());
      EXPECT_TRUE(setup.WaitForExit(20000)) << "the run did not end within 20 seconds";
      exitCode = setup.ExitCode();
    }
    EXPECT_EQ(exitCode, 4u);
    std::vector<std::string> events = ReadLogEvents(log);
    ASSERT_FALSE(events.empty());
    const std::string boxLine = std::string(seen ? "Message box shown: [" : "Message box not shown: [") +
                                Narrow(kSetupCaption) + "]";
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [&](const std::string& event) {
      return event.rfind(boxLine, 0) == 0 && event.find(Narrow(shortOfSpace)) != std::string::npos;
    })) << "no box with the figures in the log";
    EXPECT_EQ(events.back(), ExitEvent(4, "not enough free space on the target's drive"));
    EXPECT_TRUE(ListTree(drive.Root() + L"\\").empty()) << "the run left something on the drive";
  }
}

// A standard user (HKEY_LOCAL_MACHINE's keys protected as Windows protects them) asks for an
// install for all users: the run says in one box that administrator rights are needed, naming
// the first place it may not change, exits 7 and changes nothing: no folder, no key, no link, no
// font moved. Under Wine that user could have written every file, and could have deleted the
// earlier registration: only the check before the first change keeps them as they were.
TEST_F(UnattendedDeploymentTest, AStandardUsersInstallForAllUsersExitsSevenAndChangesNothing) {
  const std::wstring programFiles = KnownFolder(CSIDL_PROGRAM_FILES);
  const std::wstring ownFolder = root_ + L"\\mine\\Quorvella";
  const std::wstring earlier = root_ + L"\\earlier\\Quorvella";
  const std::wstring progId = L"HKEY_LOCAL_MACHINE\\Software\\Classes\\QuorvellaHTM";
  const struct {
    const char* what;
    std::wstring arguments;  // besides "--silent" and the log
    bool overEarlierInstall;   // an administrator's install for all users, its keys protected
    std::wstring refused;      // the place the box names
  } cases[] = {
      {"into Program Files", L"--system-level", false, progId},
      {"with shortcuts and the font, into a folder of the user's",
       PathArgument(ownFolder) + L" --system-level --shortcuts --install_emoji", false, progId},
      {"the font alone, without registry writes",
       PathArgument(ownFolder) + L" --system-level --no_registry_writes --install_emoji", false,
       L"HKEY_LOCAL_MACHINE\\" + std::wstring(kFontListKey)},
      {"the upgrade of an earlier install for all users", L"", true, progId},
  };
  DeleteFileW(InstalledFont().c_str());
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveRegistration();
    if (c.overEarlierInstall) {
      ASSERT_EQ(RunSetup(L"--silent " + PathArgument(earlier) + L" --system-level",
                         distribution_.folder).exitCode, kExitSucceeded);
    }
    // The administrator's earlier install first; then the keys are protected as Windows
    // protects them from the standard user who runs next.
    ScopedProtectedKeys machine(HKEY_LOCAL_MACHINE, MachineKeysAnInstallWrites(),
                                KeysProtected::kListedOnly);
    ASSERT_GE(machine.Count(), 4u);
    ScopedProtectedKeys earlierKeys(
        HKEY_LOCAL_MACHINE,
        {L"Software\\Classes\\QuorvellaHTM", L"SOFTWARE\\Clients\\StartMenuInternet\\Quorella",
         L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvella"});
    ASSERT_EQ(earlierKeys.Count() > 0, c.overEarlierInstall);
    const std::vector<std::wstring> registry = RegistrationFound();
    const std::vector<std::wstring> programFilesNames = TopLevelNames(programFiles);
    const std::vector<std::wstring> earlierTree = ListTree(earlier);
    FolderSnapshot distribution(distribution_.folder);
    std::wstring log = logs_ + L"\\refused" + std::to_wstring(++index) + L".log";

    SetupProcess setup(L"--silent " + c.arguments + L" " + Quoted(L"--log=", log),
                       distribution_.folder, WindowsVersion::kWin10, L"",
                       SetupProcess::User::kStandard);
    ASSERT_TRUE(setup.WaitForExit());
    EXPECT_EQ(setup.ExitCode(), kExitNeedsAdministrator);
    const ExpectedBox refusal = NeedsAdministratorBox(c.refused);
    EXPECT_EQ(setup.UnansweredBoxes().size(), 1u);
    for (const MessageBoxSeen& box : setup.UnansweredBoxes()) {
      EXPECT_TRUE(BoxMatches(box, refusal)) << Describe(box);
    }

    EXPECT_EQ(RegistrationFound(), registry) << "the registry changed";
    EXPECT_EQ(TopLevelNames(programFiles), programFilesNames) << "Program Files changed";
    EXPECT_FALSE(PathExists(root_ + L"\\mine")) << "the folder of the user's was made";
    EXPECT_EQ(ListTree(earlier), earlierTree) << "the earlier install changed";
    distribution.ExpectUnchanged("the distribution, with its font");
    EXPECT_FALSE(PathExists(InstalledFont()));
    EXPECT_NE(RegGetValueW(HKEY_LOCAL_MACHINE, kFontListKey, kFontValue, RRF_RT_ANY, nullptr,
                           nullptr, nullptr),
              ERROR_SUCCESS)
        << "the font is listed";
    for (int csidl : {CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_PROGRAMS}) {
      EXPECT_FALSE(PathExists(LinkPath(csidl))) << Narrow(LinkPath(csidl));
    }

    std::vector<std::string> events = ReadLogEvents(log);
    ASSERT_FALSE(events.empty());
    ExpectInOrder(events, {"Step folder: succeeded after N ms", "Step rights: failed after N ms",
                           LoggedBox(true, kSetupCaption, refusal.text)});
    for (const std::string& event : events) {
      EXPECT_EQ(event.find("Step checks"), std::string::npos) << "the run went on: " << event;
    }
    EXPECT_EQ(events.back(),
              ExitEvent(kExitNeedsAdministrator, "installing for all users needs administrator rights"));
  }
}

// For the current user, the client key cannot be created (its parent is volatile, as a key
// that may not be written) and the font is missing: the files are in place, the run warns in one
// box naming the client key and one more place, exits 8, and the log has a line for each failed
// write. Without the client key neither the rest of it nor the Uninstall entry is written.
TEST_F(UnattendedDeploymentTest, AnInstallThatCannotWriteItsClientKeyExitsEightAndLogsEachFailure) {
  const std::wstring clientKey = L"HKEY_CURRENT_USER\\SOFTWARE\\Clients\\StartMenuInternet\\Quorella";
  ScopedVolatileKey startMenu(HKEY_CURRENT_USER, L"SOFTWARE\\Clients\\StartMenuInternet");
  ASSERT_TRUE(startMenu.Ready());
  ASSERT_TRUE(DeleteFileW(distribution_.font.c_str()));
  DeleteFileW(InstalledFont().c_str());
  const std::wstring target = root_ + L"\\Apps\\Quorvella";
  const std::wstring log = logs_ + L"\\partly.log";
  const ExpectedBox warning =
      PartlyInstalledBox(target, clientKey, ERROR_CHILD_MUST_BE_VOLATILE, 1);

  SetupOutcome outcome =
      RunSetup(L"--silent --install_emoji " + PathArgument(target) + L" " + Quoted(L"--log=", log),
               distribution_.folder, {warning});
  EXPECT_EQ(outcome.exitCode, kExitPartlyInstalled);
  EXPECT_EQ(ListTree(target), InstalledTree());
  EXPECT_EQ(RegistrationFound(),
            (std::vector<std::wstring>{L"HKEY_CURRENT_USER\\Software\\Classes\\QuorvellaHTM",
                                       L"HKEY_LOCAL_MACHINE\\Software\\Classes\\QuorvellaHTM",
                                       L"HKEY_CLASSES_ROOT\\QuorvellaHTM"}))
      << "only the ProgIDs (under Wine the classes root is HKEY_LOCAL_MACHINE's)";

  std::vector<std::string> events = ReadLogEvents(log);
  ASSERT_FALSE(events.empty());
  const std::string clientFailed = "Could not write " + Narrow(clientKey) + ": Win32 error 1021";
  const std::string fontFailed = "Could not write " + Narrow(distribution_.font) + ": Win32 error 2";
  ExpectInOrder(events, {clientFailed, "Step registration: failed after N ms", fontFailed,
                         "Step emoji font: failed after N ms",
                         LoggedBox(true, kSetupCaption, warning.text)});
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](const std::string& event) { return event.rfind("Could not write", 0) == 0; }),
            2);
  EXPECT_EQ(events.back(), ExitEvent(kExitPartlyInstalled, kPartlyInstalledMeaning));
}

// Where boxes are seen, "--no_message_boxes" keeps an unattended run from showing any: the refusal
// is in the log as a box not shown, and the codes are those of the same runs with boxes.
TEST_F(UnattendedDeploymentTest, NoMessageBoxesShowsNoBoxForARefusedAndForAGoodInstall) {
  std::wstring target = root_ + L"\\target";
  const struct {
    const char* what;
    std::wstring folder;
    DWORD exitCode;
    const char* meaning;
  } cases[] = {
      {"a refused folder", L"--path=C:\\", 5, "the folder or the command line cannot be used"},
      {"a good install", Quoted(L"--path=", target), 1, "unattended install succeeded"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::wstring log = logs_ + L"\\quiet" + std::to_wstring(++index) + L".log";
    // RunSetup fails the test on any box the run shows.
    SetupOutcome outcome = RunSetup(L"--silent --no_message_boxes --no_registry_writes " +
                                        c.folder + L" " + Quoted(L"--log=", log),
                                    distribution_.folder);
    EXPECT_TRUE(outcome.boxes.empty());
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    std::vector<std::string> events = ReadLogEvents(log);
    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(Holds(events, "Window station: interactive"));
    EXPECT_TRUE(Holds(events, "--no_message_boxes: no message box is shown; each one's text is "
                              "in the log."));
    if (c.exitCode == 5) {
      EXPECT_TRUE(Holds(events, LoggedBox(false, kSetupCaption, kRootRefusalText)));
    }
    EXPECT_EQ(events.back(), ExitEvent(c.exitCode, c.meaning));
  }
  EXPECT_EQ(ListTree(target), InstalledTree());
}

// The window is a conversation with the user at the screen: it keeps its boxes.
TEST_F(UnattendedDeploymentTest, NoMessageBoxesLeavesTheWindowItsBoxes) {
  std::wstring log = logs_ + L"\\window.log";
  SetupProcess setup(L"--no_message_boxes " + Quoted(L"--log=", log), distribution_.folder);
  HWND window = setup.WaitForWindow(L"MyWindowClass");
  ASSERT_NE(window, nullptr);
  const int kCancelId = 1007;
  PostMessageW(GetDlgItem(window, kCancelId), BM_CLICK, 0, 0);
  MessageBoxSeen question = setup.WaitForMessageBox();
  ASSERT_NE(question.box, nullptr) << "Cancel asked nothing";
  EXPECT_EQ(Narrow(question.text), "Would you like to cancel Quorvella Setup?");
  SetupProcess::Answer(question.box, IDYES);
  ASSERT_TRUE(setup.WaitForExit());
  EXPECT_EQ(setup.ExitCode(), 0u);
  EXPECT_TRUE(Holds(ReadLogEvents(log), "--no_message_boxes is ignored without --silent: the "
                                        "setup window shows its message boxes."));
}

TEST_F(UnattendedDeploymentTest, WhereNobodySeesTheWindowARunWithoutSilentEndsAtOnce) {
  HiddenWindowStation station;
  ASSERT_TRUE(station.Ready());
  std::wstring log = logs_ + L"\\window.log";
  SetupProcess setup(Quoted(L"--log=", log), distribution_.folder, WindowsVersion::kWin10,
                     station.Desktop());
  ULONGLONG started = GetTickCount64();
  ASSERT_TRUE(setup.WaitForExit(20000)) << "the run waits on a window nobody sees";
  EXPECT_LT(GetTickCount64() - started, 10000u);
  EXPECT_EQ(setup.ExitCode(), 5u);
  std::vector<std::string> events = ReadLogEvents(log);
  ExpectInOrder(events,
                {kHiddenStationEvent,
                 "The setup window is not opened: no window can be seen here. Use --silent.",
                 ExitEvent(5, "the folder or the command line cannot be used")});
}

// What winget does on an upgrade: "--silent" with no folder installs over the registered install.
TEST_F(UnattendedDeploymentTest, SilentAloneUpgradesTheRegisteredInstallAndFailsWithoutOne) {
  std::wstring target = root_ + L"\\Apps\\Quorvella";
  ASSERT_EQ(RunSetup(L"--silent " + Quoted(L"--path=", target), distribution_.folder).exitCode, 1u);
  // The next version's payload brings a file of its own.
  WriteTextFile(distribution_.payload + L"\\next-version.txt", "2");
  // A "--path=" that names no folder makes it an upgrade too, which the log says.
  std::wstring log = logs_ + L"\\upgrade.log";
  EXPECT_EQ(RunSetup(L"--silent --path= " + Quoted(L"--log=", log), distribution_.folder).exitCode,
            1u);
  EXPECT_EQ(ListTree(target), With(ListTree(distribution_.payload), {kInstallRecordName}));
  std::vector<std::string> events = ReadLogEvents(log);
  ExpectInOrder(events, {"The option --path= names no folder: it is ignored.",
                         "Installing for the current user into " + Narrow(target)});

  // An install for all users is upgraded for all users: its registration stays under
  // HKEY_LOCAL_MACHINE and none appears under the current user.
  RemoveRegistration();
  std::wstring machineTarget = root_ + L"\\Machine\\Quorvella";
  // The folder comes first: after "--system-level" a "--path=" is ignored.
  ASSERT_EQ(RunSetup(L"--silent " + Quoted(L"--path=", machineTarget) + L" --system-level",
                     distribution_.folder).exitCode, 1u);
  std::wstring machineLog = logs_ + L"\\machine-upgrade.log";
  EXPECT_EQ(RunSetup(L"--silent " + Quoted(L"--log=", machineLog), distribution_.folder).exitCode,
            1u);
  EXPECT_TRUE(Holds(ReadLogEvents(machineLog), "Installing for all users into " + Narrow(machineTarget)));
  const wchar_t kClientKey[] = L"SOFTWARE\\Clients\\StartMenuInternet\\Quorella";
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kClientKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  if (key != nullptr) RegCloseKey(key);
  key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kClientKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  if (key != nullptr) RegCloseKey(key);

  // A run ended while it registered the browser: its client key is gone, its Add/Remove Programs
  // entry is left. The upgrade still finds the install through the entry.
  ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, kClientKey), ERROR_SUCCESS);
  std::wstring entryLog = logs_ + L"\\entry-upgrade.log";
  EXPECT_EQ(RunSetup(L"--silent " + Quoted(L"--log=", entryLog), distribution_.folder).exitCode,
            1u);
  EXPECT_TRUE(
      Holds(ReadLogEvents(entryLog), "Installing for all users into " + Narrow(machineTarget)));
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kClientKey, 0, KEY_READ, &key), ERROR_SUCCESS)
      << "registered again";
  if (key != nullptr) RegCloseKey(key);

  // A fresh machine: no registration, so no folder.
  RemoveRegistration();
  std::vector<std::wstring> before = ListTree(root_);
  SetupOutcome fresh =
      RunSetup(L"--silent", distribution_.folder, {{kSetupCaption, kNoFolderText}});
  EXPECT_EQ(fresh.exitCode, 5u);
  EXPECT_EQ(ListTree(root_), before);
}

// An install for the current user replaced by one for all users leaves the current user's
// RegisteredApplications value behind (the removal of earlier registrations keeps it). From
// Windows 8 on a registration under HKEY_LOCAL_MACHINE is all users' whatever that value says:
// the upgrade stays an install for all users, and other users keep the browser registered.
TEST_F(UnattendedDeploymentTest, SilentAloneUpgradesAnInstallForAllUsersMadeOverOneForTheUser) {
  const wchar_t kApplications[] = L"SOFTWARE\\RegisteredApplications";
  const wchar_t kClientKey[] = L"SOFTWARE\\Clients\\StartMenuInternet\\Quorella";
  HKEY key = nullptr;
  bool hadApplications =
      RegOpenKeyExW(HKEY_CURRENT_USER, kApplications, 0, KEY_READ, &key) == ERROR_SUCCESS;
  if (key != nullptr) RegCloseKey(key);
  key = nullptr;
  ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, kApplications, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  std::wstring userTarget = root_ + L"\\User\\Quorvella";
  std::wstring machineTarget = root_ + L"\\Machine\\Quorvella";
  ASSERT_EQ(RunSetup(L"--silent " + Quoted(L"--path=", userTarget), distribution_.folder).exitCode,
            1u);
  ASSERT_EQ(RunSetup(L"--silent " + Quoted(L"--path=", machineTarget) + L" --system-level",
                     distribution_.folder).exitCode, 1u);

  std::wstring log = logs_ + L"\\upgrade.log";
  EXPECT_EQ(RunSetup(L"--silent " + Quoted(L"--log=", log), distribution_.folder).exitCode, 1u);

  EXPECT_TRUE(Holds(ReadLogEvents(log), "Installing for all users into " + Narrow(machineTarget)));
  key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kClientKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  if (key != nullptr) RegCloseKey(key);
  key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kClientKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  if (key != nullptr) RegCloseKey(key);

  // On Windows 7 an install for the current user registers under HKEY_LOCAL_MACHINE, and that
  // value is what tells it from an install for all users: its upgrade stays the user's.
  RemoveRegistration();
  ASSERT_EQ(RunSetup(L"--silent " + Quoted(L"--path=", userTarget), distribution_.folder, {},
                     WindowsVersion::kWin7).exitCode, 1u);
  std::wstring windows7Log = logs_ + L"\\windows7-upgrade.log";
  EXPECT_EQ(RunSetup(L"--silent " + Quoted(L"--log=", windows7Log), distribution_.folder, {},
                     WindowsVersion::kWin7).exitCode, 1u);
  EXPECT_TRUE(Holds(ReadLogEvents(windows7Log),
                    "Installing for the current user into " + Narrow(userTarget)));
  if (!hadApplications) {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kApplications, L"Quorella");
    RegDeleteKeyW(HKEY_CURRENT_USER, kApplications);
  }
}

// A deployment tool may unpack the distribution and start setup from another current
// directory: the payload and the font beside the setup program are used then, and the
// current directory stays as it was.
TEST_F(UnattendedDeploymentTest, WithoutAPayloadHereTheDistributionBesideTheProgramIsUsed) {
  const std::wstring program = distribution_.folder + L"\\QuorvellaSetup.exe";
  CopyFileOrFail(ProgramFolder() + L"\\QuorvellaSetup.exe", program);
  std::wstring elsewhere = root_ + L"\\elsewhere";
  CreateFolders(elsewhere);
  std::wstring target = root_ + L"\\target";
  std::wstring log = logs_ + L"\\beside.log";
  std::wstring commandLine = L"\"" + program + L"\" --silent --no_registry_writes " +
                             Quoted(L"--path=", target) + L" " + Quoted(L"--log=", log);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                             elsewhere.c_str(), &startup, &process))
      << GetLastError();
  DWORD waited = WaitForSingleObject(process.hProcess, 30000);
  if (waited != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 99);
    WaitForSingleObject(process.hProcess, 5000);  // before the test's folders go
  }
  DWORD exitCode = 0;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  ASSERT_EQ(waited, static_cast<DWORD>(WAIT_OBJECT_0)) << "setup did not end";
  EXPECT_EQ(exitCode, 1u);
  EXPECT_EQ(ListTree(target), InstalledTree());
  EXPECT_EQ(ListTree(elsewhere).size(), 0u);
  EXPECT_TRUE(Holds(ReadLogEvents(log), "No Quorvella folder in the current directory: the "
                                         "distribution beside the setup program is used."));
  DeleteFileW(program.c_str());
}

TEST_F(UnattendedDeploymentTest, TheLogOfASuccessAndOfAFailureHoldsTheirStepsAndBoxes) {
  wchar_t windows[MAX_PATH] = {};
  ASSERT_NE(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  const std::wstring installedFont = std::wstring(windows) + L"\\Fonts\\NotoEmoji.ttf";
  const std::wstring program = L"\"" + ProgramFolder() + L"\\QuorvellaSetup.exe\" ";
  std::wstring target = root_ + L"\\\u00dcn\u00efc\u00f6d\u00e9 \u4e16\u754c";
  std::wstring log = logs_ + L"\\setup \u00e9.log";
  std::wstring success = L"--silent --install_emoji --shortcuts " + Quoted(L"--path=", target) +
                         L" " + Quoted(L"--log=", log);
  std::wstring failure = L"--silent --no_registry_writes --path=C:\\ " + Quoted(L"--log=", log);
  EXPECT_EQ(RunSetup(success, distribution_.folder).exitCode, 1u);
  EXPECT_EQ(RunSetup(failure, distribution_.folder, {{kSetupCaption, kRootRefusalText}}).exitCode,
            5u);
  DeleteFileW(installedFont.c_str());
  RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts",
                     L"Segoe UI Emoji   (TrueType)");

  // Both runs, the second appended to the first.
  std::vector<std::string> events = ReadLogEvents(log);
  ASSERT_FALSE(events.empty());
  static const std::regex started(R"(Setup started; times are local, UTC[+-]\d\d:\d\d)");
  std::vector<size_t> starts;
  for (size_t i = 0; i < events.size(); ++i) {
    if (std::regex_match(events[i], started)) starts.push_back(i);
  }
  ASSERT_EQ(starts.size(), 2u) << "expected the starts of two runs";
  EXPECT_EQ(starts[0], 0u);
  std::vector<std::string> first(events.begin(), events.begin() + starts[1]);
  std::vector<std::string> second(events.begin() + starts[1], events.end());
  ExpectInOrder(first, {
      "Command line: " + Narrow(program + success),
      "Windows version 6.2.9200, the system's own major version 10",
      "Window station: interactive",
      "Installing for the current user into " + Narrow(target),
      "Step folder: succeeded after N ms",
      "Step checks: succeeded after N ms",
      "Step copy: succeeded after N ms",
      "Step verification: succeeded after N ms",
      "Step swap: succeeded after N ms",
      "Step finish: succeeded after N ms",
      "Step registration: succeeded after N ms",
      "Step emoji font: succeeded after N ms",
      "Step shortcuts: succeeded after N ms",
  });
  EXPECT_EQ(first.back(), ExitEvent(1, "unattended install succeeded"));
  ExpectInOrder(second, {
      "Command line: " + Narrow(program + failure),
      "Installing for the current user into C:\\",
      "Step folder: failed after N ms",
      LoggedBox(true, kSetupCaption, kRootRefusalText),
  });
  EXPECT_EQ(second.back(), ExitEvent(5, "the folder or the command line cannot be used"));
}

// --log= names something that cannot take a log, or a file that is no setup log: the run goes
// on without a log, shows no box about it and leaves every file as it was, creating none.
TEST_F(UnattendedDeploymentTest, ALogThatCannotBeWrittenOrIsNoLogStopsNothingAndChangesNoFile) {
  std::wstring readOnly = logs_ + L"\\read-only.log";
  WriteTextFile(readOnly, "kept as it was\r\n");
  ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
  std::wstring letter = root_ + L"\\letter.txt";
  WriteTextFile(letter, "Dear reader,\r\n");
  std::wstring target = root_ + L"\\target";
  const struct {
    const char* what;
    std::wstring log;
  } cases[] = {
      {"a folder", logs_},
      {"the console", L"CON"},
      {"the null device", L"NUL"},
      {"a device path", L"\\\\.\\NUL"},
      {"a file in a missing folder", root_ + L"\\missing\\setup.log"},
      {"a name of 30,000 characters", root_ + L"\\" + std::wstring(30000, L'l')},
      {"a read-only file", readOnly},
      {"a document of the user's", letter},
      {"a file of the payload", distribution_.payload + L"\\chrome.exe"},
      {"a new file inside the payload folder", distribution_.payload + L"\\setup.log"},
      {"setup's marker beside the install folder", target + L".~setup"},
      {"a file in the staged install", target + L".~new\\setup.log"},
      {"the install record", root_ + L"\\QuorvellaInstall.txt"},
      // The same places under names Windows reads as the same file.
      {"a new file inside the payload folder, by its \\\\?\\ name",
       L"\\\\?\\" + distribution_.payload + L"\\setup.log"},
      {"a new file inside the payload folder, by its \\??\\ name",
       L"\\??\\" + distribution_.payload + L"\\setup.log"},
      {"a new file inside the payload folder, by its //?/ name",
       L"//?/" + distribution_.payload + L"/setup.log"},
      {"setup's marker with a trailing dot", target + L".~setup."},
      {"the staged install's name with a trailing blank", target + L".~new "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FolderSnapshot everything(root_);
    SetupOutcome outcome = RunSetup(L"--silent --no_registry_writes " + Quoted(L"--path=", target) +
                                        L" " + Quoted(L"--log=", c.log),
                                    distribution_.folder);
    EXPECT_EQ(outcome.exitCode, 1u);
    EXPECT_EQ(ListTree(target), InstalledTree());
    DeleteTestTree(target);
    everything.ExpectUnchanged("the test folder");
  }
  SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A log kept inside the install folder is a file of the user's there: the reinstall neither
// counts it as in use nor loses it, and the log holds the whole run, its exit code last.
TEST_F(UnattendedDeploymentTest, ALogInsideTheInstallFolderStopsNothingAndMovesWithIt) {
  std::wstring target = root_ + L"\\Apps\\Quorvella";
  std::wstring command = L"--silent --no_registry_writes " + Quoted(L"--path=", target);
  ASSERT_EQ(RunSetup(command, distribution_.folder).exitCode, 1u);
  std::wstring log = target + L"\\setup.log";
  EXPECT_EQ(RunSetup(command + L" " + Quoted(L"--log=", log), distribution_.folder).exitCode, 1u);
  EXPECT_EQ(ListTree(target), With(InstalledTree(), {L"setup.log"}));
  std::vector<std::string> events = ReadLogEvents(log);
  ASSERT_FALSE(events.empty());
  EXPECT_TRUE(Holds(events, "Step checks: succeeded after N ms"));
  EXPECT_EQ(events.back(), ExitEvent(1, "unattended install succeeded"));
}

// A log inside the install folder when that folder is new or empty: setup's own log is no entry of
// the user's that makes the folder unusable, now or for the next run.
TEST_F(UnattendedDeploymentTest, ALogInsideAnEmptyInstallFolderStopsNothing) {
  std::wstring target = root_ + L"\\Apps\\Quorvella";
  CreateFolders(target);
  std::wstring log = target + L"\\setup.log";
  std::wstring command = L"--silent --no_registry_writes " + Quoted(L"--path=", target);
  EXPECT_EQ(RunSetup(command + L" " + Quoted(L"--log=", log), distribution_.folder).exitCode, 1u);
  EXPECT_EQ(ListTree(target), With(InstalledTree(), {L"setup.log"}));
  std::vector<std::string> events = ReadLogEvents(log);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), ExitEvent(1, "unattended install succeeded"));
}

// A log where the run deletes or replaces is no log: inside a folder of the earlier install, at
// a name of the new payload (in an empty folder, or beside the earlier install), or naming a
// stream, whose file would be made empty beside the folder under setup's marker name. The
// install goes through as without the log, and no file of the log is left anywhere.
TEST_F(UnattendedDeploymentTest, ALogWhereTheRunDeletesOrReplacesIsNoLogAndStopsNothing) {
  const struct {
    const char* what;
    bool earlierInstall;  // else an empty folder
    std::wstring log;     // relative to the install folder's path
  } cases[] = {
      {"inside a folder the earlier install owns", true, L"\\132.0.6834.226\\setup.log"},
      {"at a payload name in an empty folder", false, L"\\uninstall.exe"},
      {"at a payload name the earlier install lacks", true, L"\\new-in-this-version.dll"},
      {"naming a stream of the marker", true, L".~setup:log"},
      {"naming a stream of a file in the folder", false, L"\\setup.log:x"},
  };
  WriteTextFile(distribution_.payload + L"\\new-in-this-version.dll", "new");
  std::vector<std::wstring> payload = With(ListTree(distribution_.payload), {kInstallRecordName});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::wstring apps = root_ + L"\\" + Widen(c.what);
    std::wstring target = apps + L"\\Quorvella";
    std::wstring command = L"--silent --no_registry_writes " + Quoted(L"--path=", target);
    if (c.earlierInstall) {
      ASSERT_EQ(RunSetup(command, distribution_.folder).exitCode, 1u);
      DeleteFileW((target + L"\\new-in-this-version.dll").c_str());
    } else {
      CreateFolders(target);
    }
    SetupOutcome outcome =
        RunSetup(command + L" " + Quoted(L"--log=", target + c.log), distribution_.folder);
    EXPECT_EQ(outcome.exitCode, 1u);
    EXPECT_EQ(ListTree(target), payload);
    EXPECT_EQ(ReadTextFile(target + L"\\uninstall.exe"),
              ReadTextFile(distribution_.payload + L"\\uninstall.exe"));
    EXPECT_EQ(TopLevelNames(apps), std::vector<std::wstring>{L"Quorvella\\"});
    // Nothing stands in the way of the next run either.
    EXPECT_EQ(RunSetup(command, distribution_.folder).exitCode, 1u);
  }
}

}  // namespace
