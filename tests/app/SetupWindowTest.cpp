// The setup window driven from another process as a person would use it: what it shows, how
// its boxes and buttons behave, and what an install started from it leaves behind.
#include <windows.h>
#include <shlobj.h>

#include <memory>

#include <gtest/gtest.h>

#include "app/SetupWindowDriver.h"
#include "common/Handles.h"
#include "support/Distribution.h"
#include "support/FileSystem.h"
#include "support/InstallRecord.h"
#include "support/RegistryProtection.h"
#include "support/SetupProcess.h"

namespace {

using namespace testing_support;

constexpr int kIdEmoji = 1002, kIdShortcuts = 1003, kIdNoRegistry = 1004, kIdStillwren = 1005,
              kIdOk = 1006, kIdCancel = 1007, kIdClassic = 1009, kIdCurrentUser = 1010,
              kIdAllUsers = 1011;

const wchar_t kSuccessText[] = L"Quorvella setup has successfully completed.";
const wchar_t kCancelText[] = L"Would you like to cancel Quorvella Setup?";
const wchar_t kClassicSwitches[] =
    L"--classic-omnibox --classic-omnibox-border --compact-ui "
    L"--disable-features=DownloadBubble,TabHoverCards,PowerBookmarksSidePanel "
    L"--quorvella-tab-options=v60 --compact-tab-ui";

bool SamePath(const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) == 0; }

// Each test starts setup from a distribution folder with no registration and no links around,
// and leaves none behind.
class SetupWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    RemoveInstallTraces();
    root_ = FreshTestFolder();
    distribution_ = MakeDistribution(root_ + L"\\dist");
    target_ = root_ + L"\\target";
  }
  void TearDown() override {
    setup_.reset();
    RemoveInstallTraces();
  }

  // Starts setup and waits for its window.
  HWND Open(const std::wstring& arguments = L"", WindowsVersion version = WindowsVersion::kWin10,
            SetupProcess::User user = SetupProcess::User::kTests) {
    setup_.reset(new SetupProcess(arguments, distribution_.folder, version, L"", user));
    HWND window = setup_->WaitForWindow(L"MyWindowClass");
    EXPECT_NE(window, nullptr) << "no setup window";
    return window;
  }

  HWND Edit(HWND window) { return ControlOfClass(window, L"Edit"); }
  // Whether each control the user can change or press is enabled: the edit box, the five check
  // boxes, the two radio buttons, OK and Cancel.
  std::vector<bool> InputsEnabled(HWND window) {
    std::vector<bool> enabled = {IsWindowEnabled(Edit(window)) != FALSE};
    for (int id : {kIdEmoji, kIdShortcuts, kIdNoRegistry, kIdStillwren, kIdClassic, kIdCurrentUser,
                   kIdAllUsers, kIdOk, kIdCancel}) {
      enabled.push_back(IsWindowEnabled(Button(window, id)) != FALSE);
    }
    return enabled;
  }
  HWND Progress(HWND window) { return ControlOfClass(window, L"msctls_progress32"); }

  // Presses OK and expects the success message; checks the progress bar while it shows, then
  // closes it and expects the process to end with 0.
  void InstallSucceeds(HWND window) {
    PostClick(Button(window, kIdOk));
    MessageBoxSeen box = setup_->WaitForMessageBox(30000);
    ASSERT_NE(box.box, nullptr) << "no message after OK";
    EXPECT_EQ(Narrow(box.caption), "Quorvella Setup");
    EXPECT_EQ(Narrow(box.text), Narrow(kSuccessText));
    EXPECT_EQ(box.owner, window);
    EXPECT_EQ(ProgressPosition(Progress(window)), 100);
    SetupProcess::Answer(box.box, IDOK);
    ASSERT_TRUE(setup_->WaitForExit());
    EXPECT_EQ(setup_->ExitCode(), 0u);
    EXPECT_TRUE(setup_->UnansweredBoxes().empty());
  }

  std::unique_ptr<SetupProcess> setup_;
  std::wstring root_;
  Distribution distribution_;
  std::wstring target_;
};

struct ExpectedControl {
  const wchar_t* className;
  const wchar_t* text;
  LONG style;
  RECT rect;
  int id;
};

TEST_F(SetupWindowTest, ShowsItsControlsAsLaidOutWithTheirInitialStates) {
  HWND window = Open();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Narrow(WindowText(window)), "Quorvella Setup");
  EXPECT_TRUE(SaveWindowImage(window, ProgramFolder() + L"\\setup-window.bmp"));

  // On a fresh Windows 10, for the current user: the folder of that user's own programs, which
  // that user may write without administrator rights.
  const std::wstring proposal = ShellFolder(CSIDL_LOCAL_APPDATA) + L"\\Programs\\Quorvella";
  const LONG shown = WS_CHILD | WS_VISIBLE;
  // Tab stops; the scope pair is a group of its own, from its first button to OK.
  const LONG stop = WS_TABSTOP, group = WS_GROUP;
  const ExpectedControl expected[] = {
      {L"Static", L"Specify the location of the Quorvella folder.", shown, {10, 10, 310, 35}, 1001},
      {L"Edit", proposal.c_str(), shown | stop | WS_BORDER | ES_AUTOHSCROLL,
       {10, 50, 360, 75}, 1001},
      {L"Button", L"Install Noto Emoji font", WS_CHILD | stop | BS_CHECKBOX,
       {10, 90, 210, 115}, 1002},
      {L"Button", L"Create shortcuts for Quorvella", shown | stop | BS_CHECKBOX,
       {10, 120, 310, 145}, 1003},
      {L"Button", L"Install without modifying the registry", shown | stop | BS_CHECKBOX,
       {10, 150, 310, 175}, 1004},
      {L"Button", L"Enable Stillwren Quorvella mode in shortcut",
       shown | stop | WS_DISABLED | BS_CHECKBOX, {10, 180, 310, 205}, 1005},
      {L"Button", L"Enable classic v60 interface mode in shortcut",
       shown | stop | WS_DISABLED | BS_CHECKBOX, {10, 210, 310, 235}, 1009},
      // A radio button is a tab stop while it is checked (the control does that itself).
      {L"Button", L"Install for the current user", shown | group | stop | BS_RADIOBUTTON,
       {10, 240, 310, 265}, 1010},
      {L"Button", L"Install for all users", shown | BS_RADIOBUTTON, {10, 270, 310, 295}, 1011},
      {L"Button", L"OK", shown | group | stop | BS_DEFPUSHBUTTON, {90, 340, 190, 365}, 1006},
      {L"Button", L"Cancel", shown | stop | BS_DEFPUSHBUTTON, {220, 340, 320, 365}, 1007},
      {L"msctls_progress32", L"", shown, {10, 310, 310, 330}, 1008},
  };
  std::vector<ControlSeen> controls = Controls(window);
  ASSERT_EQ(controls.size(), std::size(expected));
  for (size_t i = 0; i < controls.size(); ++i) {
    const ControlSeen& seen = controls[i];
    const ExpectedControl& want = expected[i];
    SCOPED_TRACE("control " + std::to_string(i + 1) + " " + Narrow(seen.text));
    EXPECT_EQ(_wcsicmp(seen.className.c_str(), want.className), 0) << Narrow(seen.className);
    if (_wcsicmp(want.className, L"Edit") == 0) {
      EXPECT_TRUE(SamePath(seen.text, want.text)) << Narrow(seen.text);
    } else {
      EXPECT_EQ(Narrow(seen.text), Narrow(want.text));
    }
    // Wine's edit control draws its border itself and drops WS_BORDER from its style.
    LONG ignored = _wcsicmp(want.className, L"Edit") == 0 ? WS_BORDER : 0;
    EXPECT_EQ(seen.style & ~ignored, want.style & ~ignored)
        << std::hex << "got 0x" << seen.style << ", expected 0x" << want.style;
    EXPECT_EQ(seen.rect.left, want.rect.left);
    EXPECT_EQ(seen.rect.top, want.rect.top);
    EXPECT_EQ(seen.rect.right, want.rect.right);
    EXPECT_EQ(seen.rect.bottom, want.rect.bottom);
    EXPECT_EQ(seen.id, want.id);
  }

  for (int id : {kIdEmoji, kIdShortcuts, kIdNoRegistry, kIdStillwren, kIdClassic, kIdAllUsers}) {
    EXPECT_EQ(CheckState(Button(window, id)), BST_UNCHECKED) << "id " << id;
  }
  EXPECT_EQ(CheckState(Button(window, kIdCurrentUser)), BST_CHECKED);
  EXPECT_EQ(ProgressPosition(Progress(window)), 0);
}

TEST_F(SetupWindowTest, EmojiBoxIsShownUncheckedOnlyBeforeWindows10) {
  // Windows 10 reads 6.2 through GetVersionExW without a supportedOS manifest entry.
  const struct { WindowsVersion version; bool visible; } cases[] = {
      {WindowsVersion::kWin7, true}, {WindowsVersion::kWin81, true}, {WindowsVersion::kWin10, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.version));
    HWND window = Open(L"", c.version);
    ASSERT_NE(window, nullptr);
    HWND emoji = Button(window, kIdEmoji);
    ASSERT_NE(emoji, nullptr);
    EXPECT_EQ(IsWindowVisible(emoji) != 0, c.visible);
    EXPECT_EQ(CheckState(emoji), BST_UNCHECKED);
    EXPECT_EQ(Narrow(WindowText(emoji)), "Install Noto Emoji font");
    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(setup_->WaitForExit());
  }
}

TEST_F(SetupWindowTest, ProposesTheFolderOfAnEarlierRegistration) {
  HKEY command = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER,
                            (std::wstring(kClientKey) + L"\\shell\\open\\command").c_str(), 0,
                            nullptr, 0, KEY_SET_VALUE, nullptr, &command, nullptr),
            ERROR_SUCCESS);
  const wchar_t text[] = L"\"D:\\B\\chrome.exe\" --single-argument %1";
  RegSetValueExW(command, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
  RegCloseKey(command);

  HWND window = Open();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Narrow(WindowText(Edit(window))), "D:\\B");
  // An earlier install's folder stays whatever the scope.
  Click(Button(window, kIdAllUsers));
  EXPECT_EQ(Narrow(WindowText(Edit(window))), "D:\\B");
  Click(Button(window, kIdCurrentUser));
  EXPECT_EQ(Narrow(WindowText(Edit(window))), "D:\\B");
}

// With no earlier install, from Windows Vista on the current user gets a folder of their own and
// all users get Program Files; the proposal follows the scope until the user types a folder.
// Windows XP proposes Program Files for both.
TEST_F(SetupWindowTest, TheProposalFollowsTheScopeUntilTheUserTypesAFolder) {
  const std::wstring local = ShellFolder(CSIDL_LOCAL_APPDATA) + L"\\Programs\\Quorvella";
  const std::wstring programs = ShellFolder(CSIDL_PROGRAM_FILES) + L"\\Quorvella";
  const std::wstring typed = L"D:\\Mine";
  enum Action { kClickCurrent, kClickAll, kType };
  struct Step {
    Action action;
    const std::wstring* shown;  // the box's text afterwards
  };
  const struct {
    const char* name;
    WindowsVersion version;
    const wchar_t* arguments;
    const std::wstring* opened;
    std::vector<Step> steps;
  } cases[] = {
      {"Windows 10", WindowsVersion::kWin10, L"", &local,
       {{kClickAll, &programs}, {kClickCurrent, &local}, {kClickAll, &programs}}},
      {"Windows Vista", WindowsVersion::kVista, L"", &local,
       {{kClickAll, &programs}, {kClickCurrent, &local}}},
      {"started for all users", WindowsVersion::kWin10, L"--system-level", &programs,
       {{kClickAll, &programs}, {kClickCurrent, &local}}},
      {"Windows XP", WindowsVersion::kXp, L"", &programs,
       {{kClickAll, &programs}, {kClickCurrent, &programs}}},
      {"typed folder", WindowsVersion::kWin10, L"", &local,
       {{kType, &typed}, {kClickAll, &typed}, {kClickCurrent, &typed}}},
      {"typed after a switch", WindowsVersion::kWin10, L"", &local,
       {{kClickAll, &programs}, {kType, &typed}, {kClickCurrent, &typed}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND window = Open(c.arguments, c.version);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(SamePath(WindowText(Edit(window)), *c.opened)) << Narrow(WindowText(Edit(window)));
    for (const Step& step : c.steps) {
      switch (step.action) {
        case kClickCurrent: Click(Button(window, kIdCurrentUser)); break;
        case kClickAll: Click(Button(window, kIdAllUsers)); break;
        case kType: SetText(Edit(window), typed); break;
      }
      std::wstring shown = WindowText(Edit(window));
      EXPECT_TRUE(SamePath(shown, *step.shown))
          << "after step " << (&step - c.steps.data()) << ": " << Narrow(shown);
    }
    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(setup_->WaitForExit());
  }
}

// The proposal for the current user on Windows 10 is a folder an install can really use.
TEST_F(SetupWindowTest, InstallsIntoTheProposedFolderOfTheCurrentUser) {
  const std::wstring proposal = ShellFolder(CSIDL_LOCAL_APPDATA) + L"\\Programs\\Quorvella";
  RemoveQuorvellaItem(proposal);
  HWND window = Open();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(SamePath(WindowText(Edit(window)), proposal));
  Click(Button(window, kIdNoRegistry));
  InstallSucceeds(window);
  EXPECT_EQ(ListTree(proposal), InstalledTree());
  RemoveQuorvellaItem(proposal);
}

TEST_F(SetupWindowTest, ShortcutBoxEnablesTheModeBoxesAndTheClassicMarkOutlivesUnchecking) {
  HWND window = Open();
  ASSERT_NE(window, nullptr);
  HWND shortcuts = Button(window, kIdShortcuts);
  HWND stillwren = Button(window, kIdStillwren);
  HWND classic = Button(window, kIdClassic);

  Click(shortcuts);
  EXPECT_EQ(CheckState(shortcuts), BST_CHECKED);
  EXPECT_TRUE(IsWindowEnabled(stillwren));
  EXPECT_TRUE(IsWindowEnabled(classic));
  EXPECT_EQ(CheckState(stillwren), BST_UNCHECKED) << "enabling must not check";
  EXPECT_EQ(CheckState(classic), BST_UNCHECKED) << "enabling must not check";

  Click(stillwren);
  Click(classic);
  EXPECT_EQ(CheckState(stillwren), BST_CHECKED);
  EXPECT_EQ(CheckState(classic), BST_CHECKED);

  Click(shortcuts);
  EXPECT_EQ(CheckState(shortcuts), BST_UNCHECKED);
  EXPECT_FALSE(IsWindowEnabled(stillwren));
  EXPECT_FALSE(IsWindowEnabled(classic));
  EXPECT_EQ(CheckState(stillwren), BST_UNCHECKED) << "the Stillwren mode is cleared";
  EXPECT_EQ(CheckState(classic), BST_CHECKED) << "the classic mode keeps its mark, greyed";

  // Checking shortcuts again brings the classic mark back into play: the links get it, and not
  // the cleared Stillwren mode.
  Click(shortcuts);
  EXPECT_EQ(CheckState(classic), BST_CHECKED);
  EXPECT_EQ(CheckState(stillwren), BST_UNCHECKED);
  SetText(Edit(window), target_);
  InstallSucceeds(window);
  for (int csidl : {CSIDL_DESKTOPDIRECTORY, CSIDL_PROGRAMS}) {
    SCOPED_TRACE(csidl);
    LinkSeen link = LoadLink(LinkPath(csidl));
    ASSERT_TRUE(link.loaded);
    EXPECT_TRUE(SamePath(link.target, target_ + L"\\chrome.exe")) << Narrow(link.target);
    EXPECT_EQ(Narrow(link.arguments), Narrow(kClassicSwitches));
  }
}

TEST_F(SetupWindowTest, ToggleBoxesFollowEachClickAndReachTheInstall) {
  HWND window = Open(L"", WindowsVersion::kWin7);
  ASSERT_NE(window, nullptr);
  HWND emoji = Button(window, kIdEmoji);
  HWND noRegistry = Button(window, kIdNoRegistry);
  for (HWND box : {emoji, noRegistry}) {
    Click(box);
    EXPECT_EQ(CheckState(box), BST_CHECKED);
    Click(box);
    EXPECT_EQ(CheckState(box), BST_UNCHECKED);
  }
  Click(noRegistry);
  SetText(Edit(window), target_);
  InstallSucceeds(window);
  EXPECT_EQ(ListTree(target_), InstalledTree());
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kClientKey)) << "the registry was to stay untouched";
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kClientKey)) << "the registry was to stay untouched";
}

// A click on either radio button picks its scope; any other notification from them changes
// nothing. The scope shown is the one the install uses, also after "--system-level".
TEST_F(SetupWindowTest, RadioButtonsPickTheScopeThatTheInstallUses) {
  enum Step { kClickCurrent, kClickAll, kDoubleClickCurrent, kDoubleClickAll };
  const struct {
    const char* name;
    const wchar_t* arguments;
    std::vector<Step> steps;
    bool allUsers;
  } cases[] = {
      {"untouched", L"", {}, false},
      {"all users clicked", L"", {kClickAll}, true},
      {"all users clicked twice", L"", {kClickAll, kClickAll}, true},
      {"all users, then back", L"", {kClickAll, kClickCurrent}, false},
      {"double-click notification on all users", L"", {kDoubleClickAll}, false},
      {"double-click notification on current user", L"", {kClickAll, kDoubleClickCurrent}, true},
      {"started for all users", L"--system-level", {}, true},
      {"started for all users, current user clicked", L"--system-level", {kClickCurrent}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveInstallTraces();
    HWND window = Open(c.arguments);
    ASSERT_NE(window, nullptr);
    for (Step step : c.steps) {
      switch (step) {
        case kClickCurrent: Click(Button(window, kIdCurrentUser)); break;
        case kClickAll: Click(Button(window, kIdAllUsers)); break;
        case kDoubleClickCurrent: SendNotification(window, kIdCurrentUser, BN_DOUBLECLICKED); break;
        case kDoubleClickAll: SendNotification(window, kIdAllUsers, BN_DOUBLECLICKED); break;
      }
    }
    EXPECT_EQ(CheckState(Button(window, kIdCurrentUser)), c.allUsers ? BST_UNCHECKED : BST_CHECKED);
    EXPECT_EQ(CheckState(Button(window, kIdAllUsers)), c.allUsers ? BST_CHECKED : BST_UNCHECKED);

    Click(Button(window, kIdShortcuts));
    std::wstring target = target_ + L"-" + std::to_wstring(&c - cases);
    SetText(Edit(window), target);
    InstallSucceeds(window);
    EXPECT_EQ(ListTree(target), InstalledTree());

    HKEY used = c.allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    HKEY other = c.allUsers ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    EXPECT_TRUE(KeyExists(used, kClientKey)) << "registration missing under the chosen root";
    EXPECT_FALSE(KeyExists(other, kClientKey)) << "registration under the other root";
    int desktop = c.allUsers ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOPDIRECTORY;
    int otherDesktop = c.allUsers ? CSIDL_DESKTOPDIRECTORY : CSIDL_COMMON_DESKTOPDIRECTORY;
    EXPECT_TRUE(IsFile(LinkPath(desktop))) << "link missing on the chosen desktop";
    EXPECT_FALSE(IsFile(LinkPath(otherDesktop))) << "link on the other desktop";
  }
}

TEST_F(SetupWindowTest, AFailedRunLeavesTheWindowUsableAndOkRunsAgainWithTheNewChoices) {
  // An earlier install whose file is held open, as by a running browser: clearing fails.
  WriteTextFile(target_ + L"\\chrome.exe", "old browser");
  WriteTextFile(target_ + L"\\profile.dat", "in use");
  WriteInstallRecord(target_, {L"chrome.exe", L"profile.dat"});
  KernelHandle locked(CreateFileW((target_ + L"\\profile.dat").c_str(), GENERIC_READ, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(locked.Valid());

  HWND window = Open();
  ASSERT_NE(window, nullptr);
  Click(Button(window, kIdNoRegistry));
  SetText(Edit(window), target_);
  PostClick(Button(window, kIdOk));
  MessageBoxSeen box = setup_->WaitForMessageBox(30000);
  ASSERT_NE(box.box, nullptr);
  EXPECT_EQ(Narrow(box.caption), "Quorvella Setup");
  EXPECT_NE(box.text.find(L"Clearing of target directory failed."), std::wstring::npos)
      << Narrow(box.text);
  EXPECT_EQ(box.owner, window);
  SetupProcess::Answer(box.box, IDOK);
  ASSERT_TRUE(HandlesPosted(window)) << "setup ended after a failed run";

  // Still open, nothing changed but the progress bar, which the run set back to 0. Every control
  // is enabled again but the two shortcut modes, which are disabled while shortcuts are not.
  KernelHandle process(OpenProcess(SYNCHRONIZE, FALSE, setup_->ProcessId()));
  EXPECT_EQ(WaitForSingleObject(process.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "setup ended after a failed run";
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(InputsEnabled(window),
            std::vector<bool>({true, true, true, true, false, false, true, true, true, true}));
  EXPECT_TRUE(SamePath(WindowText(Edit(window)), target_));
  EXPECT_EQ(CheckState(Button(window, kIdNoRegistry)), BST_CHECKED);
  EXPECT_EQ(ProgressPosition(Progress(window)), 0);
  EXPECT_TRUE(IsFile(target_ + L"\\profile.dat"));
  EXPECT_TRUE(IsFile(target_ + L"\\chrome.exe")) << "the earlier install must stay whole";
  locked.Close();

  // The user closes the browser, lets setup write the registry after all and tries again.
  Click(Button(window, kIdNoRegistry));
  InstallSucceeds(window);
  EXPECT_EQ(ListTree(target_), InstalledTree());
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kClientKey)) << "second run did not register";
}

// A standard user (HKEY_LOCAL_MACHINE's keys protected as Windows protects them) picks "Install
// for all users": OK gets the refusal naming administrator rights, over the window, and nothing
// changes; every control comes back as it was, and the way the box points to, the current user,
// then installs and registers.
TEST_F(SetupWindowTest, AStandardUserIsRefusedAnInstallForAllUsersAndGetsTheControlsBack) {
  const std::wstring programFiles = ShellFolder(CSIDL_PROGRAM_FILES);
  const std::wstring ownFolder = ShellFolder(CSIDL_LOCAL_APPDATA) + L"\\Programs\\Quorvella";
  RemoveQuorvellaItem(ownFolder);
  const std::vector<std::wstring> programFilesNames = TopLevelNames(programFiles);
  ScopedProtectedKeys machine(HKEY_LOCAL_MACHINE, MachineKeysAnInstallWrites(),
                              KeysProtected::kListedOnly);
  HWND window = Open(L"", WindowsVersion::kWin10, SetupProcess::User::kStandard);
  ASSERT_NE(window, nullptr);
  Click(Button(window, kIdAllUsers));
  Click(Button(window, kIdShortcuts));
  ASSERT_TRUE(SamePath(WindowText(Edit(window)), programFiles + L"\\Quorvella"))
      << Narrow(WindowText(Edit(window)));
  const std::vector<bool> enabled = InputsEnabled(window);

  PostClick(Button(window, kIdOk));
  MessageBoxSeen box = setup_->WaitForMessageBox(30000);
  ASSERT_NE(box.box, nullptr) << "no box after OK";
  EXPECT_TRUE(
      BoxMatches(box, NeedsAdministratorBox(L"HKEY_LOCAL_MACHINE\\Software\\Classes\\QuorvellaHTM")))
      << Describe(box);
  EXPECT_EQ(box.owner, window);
  SetupProcess::Answer(box.box, IDOK);
  ASSERT_TRUE(HandlesPosted(window)) << "setup ended after the refusal";
  EXPECT_EQ(setup_->WaitForMessageBox(0).box, nullptr) << "a second box";
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(InputsEnabled(window), enabled);
  EXPECT_EQ(CheckState(Button(window, kIdAllUsers)), BST_CHECKED);
  EXPECT_EQ(CheckState(Button(window, kIdShortcuts)), BST_CHECKED);
  EXPECT_EQ(ProgressPosition(Progress(window)), 0);
  EXPECT_EQ(TopLevelNames(programFiles), programFilesNames) << "Program Files changed";
  EXPECT_EQ(RegistrationFound(), std::vector<std::wstring>());
  for (int csidl : {CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_PROGRAMS}) {
    EXPECT_FALSE(IsFile(LinkPath(csidl))) << Narrow(LinkPath(csidl));
  }

  Click(Button(window, kIdCurrentUser));
  EXPECT_TRUE(SamePath(WindowText(Edit(window)), ownFolder)) << Narrow(WindowText(Edit(window)));
  InstallSucceeds(window);
  EXPECT_EQ(ListTree(ownFolder), InstalledTree());
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kClientKey));
  EXPECT_TRUE(IsFile(LinkPath(CSIDL_DESKTOPDIRECTORY)));
  RemoveQuorvellaItem(ownFolder);
}

// The client key cannot be created (its parent is volatile, as a key that may not be written):
// the warning takes the place of the success message, over the window with the bar at its end,
// and once it is closed setup ends as after a success.
TEST_F(SetupWindowTest, AnInstallThatCannotWriteItsClientKeyWarnsInPlaceOfTheSuccessMessage) {
  ScopedVolatileKey startMenu(HKEY_CURRENT_USER, L"SOFTWARE\\Clients\\StartMenuInternet");
  ASSERT_TRUE(startMenu.Ready());
  HWND window = Open();
  ASSERT_NE(window, nullptr);
  SetText(Edit(window), target_);
  PostClick(Button(window, kIdOk));
  MessageBoxSeen box = setup_->WaitForMessageBox(30000);
  ASSERT_NE(box.box, nullptr) << "no box after OK";
  EXPECT_TRUE(BoxMatches(box, PartlyInstalledBox(target_, L"HKEY_CURRENT_USER\\" +
                                                              std::wstring(kClientKey),
                                                 ERROR_CHILD_MUST_BE_VOLATILE, 0)))
      << Describe(box);
  EXPECT_EQ(box.owner, window);
  EXPECT_EQ(ProgressPosition(Progress(window)), 100);
  SetupProcess::Answer(box.box, IDOK);
  ASSERT_TRUE(setup_->WaitForExit());
  EXPECT_EQ(setup_->ExitCode(), 0u);
  for (const MessageBoxSeen& more : setup_->UnansweredBoxes()) {
    ADD_FAILURE() << "another box: " << Describe(more);
  }
  EXPECT_EQ(ListTree(target_), InstalledTree());
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kClientKey));
}

TEST_F(SetupWindowTest, CancelAsksFirstNoKeepsEverythingYesEndsWithoutInstalling) {
  HWND window = Open();
  ASSERT_NE(window, nullptr);
  SetText(Edit(window), target_);
  Click(Button(window, kIdShortcuts));

  PostClick(Button(window, kIdCancel));
  MessageBoxSeen question = setup_->WaitForMessageBox();
  ASSERT_NE(question.box, nullptr);
  EXPECT_EQ(Narrow(question.caption), "Quorvella Setup");
  EXPECT_EQ(Narrow(question.text), Narrow(kCancelText));
  EXPECT_EQ(question.owner, window);
  EXPECT_NE(GetDlgItem(question.box, IDYES), nullptr);
  EXPECT_NE(GetDlgItem(question.box, IDNO), nullptr);
  SetupProcess::Answer(question.box, IDNO);
  ASSERT_TRUE(HandlesPosted(window));
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_TRUE(SamePath(WindowText(Edit(window)), target_));
  EXPECT_EQ(CheckState(Button(window, kIdShortcuts)), BST_CHECKED);
  EXPECT_TRUE(IsWindowEnabled(Button(window, kIdStillwren)));

  PostClick(Button(window, kIdCancel));
  question = setup_->WaitForMessageBox();
  ASSERT_NE(question.box, nullptr);
  EXPECT_EQ(Narrow(question.text), Narrow(kCancelText));
  SetupProcess::Answer(question.box, IDYES);
  ASSERT_TRUE(setup_->WaitForExit());
  EXPECT_EQ(setup_->ExitCode(), 0u);
  EXPECT_TRUE(setup_->UnansweredBoxes().empty());
  EXPECT_FALSE(PathExists(target_));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kClientKey));
  EXPECT_FALSE(IsFile(LinkPath(CSIDL_DESKTOPDIRECTORY)));
}

// Sets a REG_SZ value of HKEY_LOCAL_MACHINE for the test and puts the old data back.
class ScopedMachineValue {
 public:
  ScopedMachineValue(const wchar_t* key, const wchar_t* name, const std::wstring& data)
      : name_(name) {
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                            key_.Receive()),
              ERROR_SUCCESS);
    oldSize_ = sizeof old_;
    hadValue_ = RegQueryValueExW(key_.Get(), name, nullptr, &oldType_,
                                 reinterpret_cast<BYTE*>(old_), &oldSize_) == ERROR_SUCCESS;
    RegSetValueExW(key_.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  }
  ~ScopedMachineValue() {
    if (hadValue_) {
      RegSetValueExW(key_.Get(), name_, 0, oldType_, reinterpret_cast<const BYTE*>(old_), oldSize_);
    } else {
      RegDeleteValueW(key_.Get(), name_);
    }
  }

 private:
  RegKey key_;
  const wchar_t* name_;
  wchar_t old_[MAX_PATH] = {};
  DWORD oldSize_ = 0;
  DWORD oldType_ = REG_SZ;
  bool hadValue_ = false;
};

// A Program Files folder with no room left for "\Quorvella" proposes no folder for all users,
// and OK then gets the install's refusal of an empty folder.
TEST_F(SetupWindowTest, ProposesNothingWhenTheDefaultFolderDoesNotFit) {
  // 250 characters: a whole "\Quorvella" would need 260 with the terminator.
  std::wstring longFolder = root_ + L"\\";
  longFolder += std::wstring(250 - longFolder.size(), L'p');
  std::vector<std::wstring> before = ListTree(root_);
  HWND window = nullptr;
  {
    ScopedMachineValue programFiles(L"Software\\Microsoft\\Windows\\CurrentVersion",
                                    L"ProgramFilesDir", longFolder);
    window = Open(L"--system-level");
  }
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Narrow(WindowText(Edit(window))), "");

  PostClick(Button(window, kIdOk));
  MessageBoxSeen box = setup_->WaitForMessageBox(30000);
  ASSERT_NE(box.box, nullptr);
  EXPECT_EQ(Narrow(box.text),
            "Quorvella cannot be installed: no install folder was given.\nPlease choose another "
            "folder and try again.");
  SetupProcess::Answer(box.box, IDOK);
  ASSERT_TRUE(HandlesPosted(window));
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(ListTree(root_), before) << "something was installed";
}

}  // namespace
