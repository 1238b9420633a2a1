// The setup window used by the keyboard alone, from another process, and read through the
// accessibility interface a screen reader uses: where the focus starts and goes, what each key
// does, and the names the controls are given.
#include <windows.h>
#include <oleacc.h>
#include <shlobj.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/SetupWindowDriver.h"
#include "common/Handles.h"
#include "support/Distribution.h"
#include "support/FileSystem.h"
#include "support/InstallRecord.h"
#include "support/SetupProcess.h"

namespace {

using namespace testing_support;

constexpr int kIdEmoji = 1002, kIdShortcuts = 1003, kIdNoRegistry = 1004, kIdStillwren = 1005,
              kIdOk = 1006, kIdCancel = 1007, kIdClassic = 1009, kIdCurrentUser = 1010,
              kIdAllUsers = 1011;

const char kFolderBox[] = "folder box";
const char kEmoji[] = "Install Noto Emoji font";
const char kShortcuts[] = "Create shortcuts for Quorvella";
const char kNoRegistry[] = "Install without modifying the registry";
const char kStillwren[] = "Enable Stillwren Quorvella mode in shortcut";
const char kClassic[] = "Enable classic v60 interface mode in shortcut";
const char kCurrentUser[] = "Install for the current user";
const char kAllUsers[] = "Install for all users";
const char kOk[] = "OK";
const char kCancel[] = "Cancel";
const wchar_t kCancelText[] = L"Would you like to cancel Quorvella Setup?";
const wchar_t kSuccessText[] = L"Quorvella setup has successfully completed.";

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

// A key of a keyboard sequence: the virtual key and what is held with it.
struct Key {
  WORD key;
  Modifier modifier = Modifier::kNone;
};
const Key kTab = {VK_TAB}, kShiftTab = {VK_TAB, Modifier::kShift}, kSpace = {VK_SPACE},
          kEnter = {VK_RETURN}, kEscape = {VK_ESCAPE}, kAltF4 = {VK_F4, Modifier::kAlt};

class SetupWindowKeyboardTest : public testing::Test {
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

  HWND Open(const std::wstring& arguments = L"", WindowsVersion version = WindowsVersion::kWin10) {
    setup_.reset(new SetupProcess(arguments, distribution_.folder, version));
    window_ = setup_->WaitForWindow(L"MyWindowClass");
    EXPECT_NE(window_, nullptr) << "no setup window";
    return window_;
  }
  void Close() {
    PostMessageW(window_, WM_CLOSE, 0, 0);
    ASSERT_TRUE(setup_->WaitForExit());
  }

  HWND Edit() { return ControlOfClass(window_, L"Edit"); }
  // The focused control by its text, the edit box as kFolderBox.
  std::string Focused() {
    HWND focus = FocusedControl(window_);
    if (focus == nullptr) return "nothing";
    if (focus == window_) return "the window itself";
    if (focus == Edit()) return kFolderBox;
    return Narrow(WindowText(focus));
  }
  void Press(const Key& key) {
    EXPECT_TRUE(PressKey(window_, key.key, key.modifier)) << "key " << key.key << " not handled";
  }
  // Presses each key and gives the focused control after each.
  std::vector<std::string> StopsAfter(const std::vector<Key>& keys) {
    std::vector<std::string> stops;
    for (const Key& key : keys) {
      Press(key);
      stops.push_back(Focused());
    }
    return stops;
  }
  bool Checked(int id) { return CheckState(Button(window_, id)) == BST_CHECKED; }
  bool Enabled(int id) { return IsWindowEnabled(Button(window_, id)) != FALSE; }
  // The whole text of the edit box is selected.
  void ExpectFolderTextSelected() {
    DWORD selection = static_cast<DWORD>(SendMessageW(Edit(), EM_GETSEL, 0, 0));
    EXPECT_EQ(LOWORD(selection), 0u);
    EXPECT_EQ(HIWORD(selection), WindowText(Edit()).size());
  }

  // The key that starts the install was pressed: the success box over the window with the bar
  // at its end, then exit 0.
  void ExpectSuccess() {
    MessageBoxSeen box = setup_->WaitForMessageBox(30000);
    ASSERT_NE(box.box, nullptr) << "no message after the key";
    EXPECT_EQ(Narrow(box.text), Narrow(kSuccessText));
    EXPECT_EQ(box.owner, window_);
    EXPECT_EQ(ProgressPosition(ControlOfClass(window_, L"msctls_progress32")), 100);
    SetupProcess::Answer(box.box, IDOK);
    ASSERT_TRUE(setup_->WaitForExit());
    EXPECT_EQ(setup_->ExitCode(), 0u);
    EXPECT_TRUE(setup_->UnansweredBoxes().empty());
  }
  void ExpectNothingInstalled() {
    EXPECT_FALSE(PathExists(target_));
    EXPECT_EQ(RegistrationFound(), std::vector<std::wstring>());
    EXPECT_FALSE(IsFile(LinkPath(CSIDL_DESKTOPDIRECTORY)));
  }

  std::unique_ptr<SetupProcess> setup_;
  HWND window_ = nullptr;
  std::wstring root_;
  Distribution distribution_;
  std::wstring target_;
};

TEST_F(SetupWindowKeyboardTest, AWholeInstallByTheKeyboardAlone) {
  ASSERT_NE(Open(), nullptr);
  // The proposal is selected, so typing replaces it.
  EXPECT_EQ(Focused(), kFolderBox);
  ExpectFolderTextSelected();
  ASSERT_TRUE(TypeText(window_, target_));
  ASSERT_TRUE(SamePath(WindowText(Edit()), target_)) << Narrow(WindowText(Edit()));

  // The hidden emoji box is passed over; Space ticks the shortcuts box and enables the modes
  // without ticking them, and Tab then reaches them.
  EXPECT_EQ(StopsAfter({kTab}), std::vector<std::string>({kShortcuts}));
  Press(kSpace);
  EXPECT_TRUE(Checked(kIdShortcuts));
  EXPECT_TRUE(Enabled(kIdStillwren));
  EXPECT_TRUE(Enabled(kIdClassic));
  EXPECT_FALSE(Checked(kIdStillwren));
  EXPECT_FALSE(Checked(kIdClassic));
  EXPECT_EQ(StopsAfter({kTab, kTab, kTab, kTab, kTab}),
            std::vector<std::string>({kNoRegistry, kStillwren, kClassic, kCurrentUser, kOk}));

  Press(kEnter);
  ExpectSuccess();
  EXPECT_EQ(ListTree(target_), InstalledTree());
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kClientKey));
  for (int csidl : {CSIDL_DESKTOPDIRECTORY, CSIDL_PROGRAMS}) {
    SCOPED_TRACE(csidl);
    LinkSeen link = LoadLink(LinkPath(csidl));
    ASSERT_TRUE(link.loaded);
    EXPECT_TRUE(SamePath(link.target, target_ + L"\\chrome.exe")) << Narrow(link.target);
    EXPECT_EQ(Narrow(link.arguments), "") << "no mode was ticked";
  }
}

// From the folder box Tab goes round the controls in their order on screen and Shift+Tab the
// other way: every visible, enabled box, the scope pair as one stop (its chosen button), OK,
// Cancel; never the label or the progress bar, the hidden emoji box or a disabled mode box.
TEST_F(SetupWindowKeyboardTest, TabAndShiftTabGoRoundInScreenOrderPastHiddenAndDisabledBoxes) {
  const struct {
    const char* name;
    WindowsVersion version;
    const wchar_t* arguments;
    std::vector<std::string> stops;  // after each Tab from the folder box, back to it
  } cases[] = {
      {"Windows 10", WindowsVersion::kWin10, L"",
       {kShortcuts, kNoRegistry, kCurrentUser, kOk, kCancel, kFolderBox}},
      {"Windows 7, the emoji box shown", WindowsVersion::kWin7, L"",
       {kEmoji, kShortcuts, kNoRegistry, kCurrentUser, kOk, kCancel, kFolderBox}},
      {"for all users", WindowsVersion::kWin10, L"--system-level",
       {kShortcuts, kNoRegistry, kAllUsers, kOk, kCancel, kFolderBox}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(Open(c.arguments, c.version), nullptr);
    EXPECT_EQ(Focused(), kFolderBox);
    EXPECT_EQ(StopsAfter(std::vector<Key>(c.stops.size(), kTab)), c.stops);
    std::vector<std::string> back(c.stops.rbegin() + 1, c.stops.rend());
    back.push_back(kFolderBox);
    EXPECT_EQ(StopsAfter(std::vector<Key>(c.stops.size(), kShiftTab)), back);
    // The focus passing over them leaves both buttons' style as it was.
    for (int id : {kIdOk, kIdCancel}) {
      EXPECT_EQ(GetWindowLongW(Button(window_, id), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON)
          << "button " << id;
    }
    Close();
  }
}

// Space on a focused box does what a click does: it toggles the box, and on the shortcuts box
// it follows the shortcut rule (unticking disables the modes, clears Stillwren and leaves the
// classic mark, greyed), after which Tab passes the disabled modes again.
TEST_F(SetupWindowKeyboardTest, SpaceOnAFocusedBoxActsAsAClickOnIt) {
  ASSERT_NE(Open(L"", WindowsVersion::kWin7), nullptr);
  const struct {
    int id;
    const char* name;
  } toggles[] = {{kIdEmoji, kEmoji}, {kIdNoRegistry, kNoRegistry}};
  for (const auto& box : toggles) {
    SCOPED_TRACE(box.name);
    while (Focused() != box.name) {
      Press(kTab);
      ASSERT_NE(Focused(), kFolderBox) << "the box was never reached";
    }
    Press(kSpace);
    EXPECT_TRUE(Checked(box.id));
    Press(kSpace);
    EXPECT_FALSE(Checked(box.id));
  }

  EXPECT_EQ(StopsAfter({kShiftTab}), std::vector<std::string>({kShortcuts}));
  Press(kSpace);
  EXPECT_EQ(StopsAfter({kTab, kTab, kTab}),
            std::vector<std::string>({kNoRegistry, kStillwren, kClassic}));
  Press(kSpace);
  EXPECT_TRUE(Checked(kIdClassic));
  Press(kShiftTab);
  Press(kSpace);
  EXPECT_TRUE(Checked(kIdStillwren));
  EXPECT_EQ(StopsAfter({kShiftTab, kShiftTab}), std::vector<std::string>({kNoRegistry, kShortcuts}));
  Press(kSpace);
  EXPECT_FALSE(Checked(kIdShortcuts));
  EXPECT_FALSE(Enabled(kIdStillwren));
  EXPECT_FALSE(Enabled(kIdClassic));
  EXPECT_FALSE(Checked(kIdStillwren)) << "the Stillwren mode is cleared";
  EXPECT_TRUE(Checked(kIdClassic)) << "the classic mode keeps its mark, greyed";
  EXPECT_EQ(StopsAfter({kTab, kTab}), std::vector<std::string>({kNoRegistry, kCurrentUser}));
  Close();
}

// The scope pair is one stop: an arrow key moves to the other button and chooses it as a click
// does, the proposal follows, and Tab comes back to the chosen one. The install uses it.
TEST_F(SetupWindowKeyboardTest, ArrowKeysChooseTheScopeAndTheProposalFollows) {
  const std::wstring local = ShellFolder(CSIDL_LOCAL_APPDATA) + L"\\Programs\\Quorvella";
  const std::wstring programs = ShellFolder(CSIDL_PROGRAM_FILES) + L"\\Quorvella";
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(StopsAfter({kTab, kTab, kTab}),
            std::vector<std::string>({kShortcuts, kNoRegistry, kCurrentUser}));
  const struct {
    WORD key;
    bool allUsers;  // afterwards
  } steps[] = {{VK_DOWN, true}, {VK_DOWN, false}, {VK_RIGHT, true}, {VK_LEFT, false},
               {VK_UP, true}};
  for (const auto& step : steps) {
    SCOPED_TRACE("after key " + std::to_string(step.key) + " at step " +
                 std::to_string(&step - steps));
    Press({step.key});
    EXPECT_EQ(Focused(), step.allUsers ? kAllUsers : kCurrentUser);
    EXPECT_EQ(Checked(kIdAllUsers), step.allUsers);
    EXPECT_EQ(Checked(kIdCurrentUser), !step.allUsers);
    EXPECT_TRUE(SamePath(WindowText(Edit()), step.allUsers ? programs : local))
        << Narrow(WindowText(Edit()));
  }
  EXPECT_EQ(StopsAfter({kTab, kShiftTab}), std::vector<std::string>({kOk, kAllUsers}));

  // Enter on the scope button presses OK: an install for all users.
  SetText(Edit(), target_);
  Press(kEnter);
  ExpectSuccess();
  EXPECT_EQ(ListTree(target_), InstalledTree());
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kClientKey));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kClientKey));
}

// Enter presses OK from any control but Cancel: the install starts as OK starts it.
TEST_F(SetupWindowKeyboardTest, EnterStartsTheInstallFromTheFolderBoxAndFromABox) {
  const struct {
    const char* name;
    std::vector<Key> keys;  // after typing the folder
    bool registered;
  } cases[] = {
      {"in the folder box", {}, true},
      {"on a ticked box", {kTab, kTab, kSpace}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveInstallTraces();
    std::wstring target = target_ + L"-" + std::to_wstring(&c - cases);
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(TypeText(window_, target));
    ASSERT_TRUE(SamePath(WindowText(Edit()), target)) << Narrow(WindowText(Edit()));
    for (const Key& key : c.keys) Press(key);
    Press(kEnter);
    ExpectSuccess();
    EXPECT_EQ(ListTree(target), InstalledTree());
    EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, kClientKey), c.registered);
  }
}

// Esc, and Enter on a focused Cancel, ask the Cancel question: No leaves every control and the
// focus as they were, Yes ends setup with 0 and nothing installed. Alt+F4 ends it without a
// question, as the close box does.
TEST_F(SetupWindowKeyboardTest, EscAndCancelAskFirstAndAltF4Closes) {
  const struct {
    const char* name;
    std::vector<Key> toFocus;  // from the folder box
    int clicked;               // then a click on this button, 0 for none
    Key key;
    const char* focused;  // when the key is pressed
    bool asks;
  } cases[] = {
      {"Esc in the folder box", {}, 0, kEscape, kFolderBox, true},
      {"Esc on a box", {kTab}, 0, kEscape, kShortcuts, true},
      {"Esc after a click on the scope button", {}, kIdCurrentUser, kEscape, kCurrentUser, true},
      {"Enter on Cancel", {kShiftTab}, 0, kEnter, kCancel, true},
      {"Space on Cancel", {kShiftTab}, 0, kSpace, kCancel, true},
      {"Alt+F4", {}, 0, kAltF4, kFolderBox, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(Open(), nullptr);
    SetText(Edit(), target_);
    for (const Key& key : c.toFocus) Press(key);
    if (c.clicked != 0) Click(Button(window_, c.clicked));
    ASSERT_EQ(Focused(), c.focused);
    PressKey(window_, c.key.key, c.key.modifier);
    if (c.asks) {
      MessageBoxSeen question = setup_->WaitForMessageBox();
      ASSERT_NE(question.box, nullptr) << "no question";
      EXPECT_EQ(Narrow(question.caption), "Quorvella Setup");
      EXPECT_EQ(Narrow(question.text), Narrow(kCancelText));
      EXPECT_EQ(question.owner, window_);
      SetupProcess::Answer(question.box, IDNO);
      ASSERT_TRUE(HandlesPosted(window_));
      EXPECT_TRUE(IsWindowVisible(window_));
      EXPECT_EQ(Focused(), c.focused);
      EXPECT_TRUE(SamePath(WindowText(Edit()), target_));
      EXPECT_FALSE(Checked(kIdShortcuts));
      EXPECT_TRUE(Enabled(kIdOk));

      PressKey(window_, c.key.key, c.key.modifier);
      question = setup_->WaitForMessageBox();
      ASSERT_NE(question.box, nullptr) << "no question the second time";
      EXPECT_EQ(Narrow(question.text), Narrow(kCancelText));
      SetupProcess::Answer(question.box, IDYES);
    }
    ASSERT_TRUE(setup_->WaitForExit());
    EXPECT_EQ(setup_->ExitCode(), 0u);
    EXPECT_TRUE(setup_->UnansweredBoxes().empty()) << Describe(setup_->UnansweredBoxes()[0]);
    ExpectNothingInstalled();
  }
}

// While the install runs, keys do nothing, as clicks do: Esc asks nothing, Enter starts no
// second run, Alt+F4 does not close the window. After the failure box the focus is back in the folder box, its text selected, and
// Enter there runs the install again.
TEST_F(SetupWindowKeyboardTest, KeysDoNothingDuringARunAndAFailedRunGivesTheFocusToTheFolderBox) {
  // An earlier install whose file is held open, as by a running browser: the run fails.
  WriteTextFile(target_ + L"\\chrome.exe", "old browser");
  WriteTextFile(target_ + L"\\profile.dat", "in use");
  WriteInstallRecord(target_, {L"chrome.exe", L"profile.dat"});
  KernelHandle locked(CreateFileW((target_ + L"\\profile.dat").c_str(), GENERIC_READ, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(locked.Valid());

  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(TypeText(window_, target_));
  ASSERT_TRUE(SamePath(WindowText(Edit()), target_)) << Narrow(WindowText(Edit()));
  Press(kTab);
  Press(kTab);
  Press(kSpace);  // without the registry
  ASSERT_TRUE(Checked(kIdNoRegistry));
  // Enter starts the run; the keys behind it in the queue reach the window while it runs, before
  // the run's result can: the focus has gone to the window itself, which now gets the keys.
  PostKey(FocusedControl(window_), VK_RETURN);
  for (WORD key : {VK_ESCAPE, VK_RETURN, VK_TAB, VK_SPACE, VK_DOWN}) PostKey(window_, key);
  PostKey(window_, VK_F4, true);  // Alt+F4, which the close box's rule holds off as well

  MessageBoxSeen box = setup_->WaitForMessageBox(30000);
  ASSERT_NE(box.box, nullptr);
  EXPECT_NE(box.text.find(L"Clearing of target directory failed."), std::wstring::npos)
      << Narrow(box.text);
  SetupProcess::Answer(box.box, IDOK);
  ASSERT_TRUE(HandlesPosted(window_)) << "setup ended after a failed run";
  EXPECT_EQ(setup_->WaitForMessageBox(0).box, nullptr) << "a key during the run showed a box";
  EXPECT_EQ(Focused(), kFolderBox);
  ExpectFolderTextSelected();
  EXPECT_TRUE(SamePath(WindowText(Edit()), target_));
  EXPECT_TRUE(Checked(kIdNoRegistry)) << "a key during the run changed a box";

  locked.Close();
  Press(kEnter);
  ExpectSuccess();
  EXPECT_EQ(ListTree(target_), InstalledTree());
}

// What a screen reader reads of a control through the accessibility interface.
struct Accessible {
  bool found = false;
  std::wstring name;
  std::wstring value;
  long role = 0;
};

// The accessibility library, loaded as a screen reader's helper would.
class AccessibilityLibrary {
 public:
  AccessibilityLibrary()
      : oleacc_(LoadLibraryW(L"oleacc.dll")), oleaut_(LoadLibraryW(L"oleaut32.dll")) {
    if (oleacc_ != nullptr) {
      fromWindow_ = reinterpret_cast<FromWindow>(
          reinterpret_cast<void*>(GetProcAddress(oleacc_, "AccessibleObjectFromWindow")));
    }
    if (oleaut_ != nullptr) {
      freeString_ = reinterpret_cast<FreeString>(
          reinterpret_cast<void*>(GetProcAddress(oleaut_, "SysFreeString")));
    }
  }
  ~AccessibilityLibrary() {
    if (oleacc_ != nullptr) FreeLibrary(oleacc_);
    if (oleaut_ != nullptr) FreeLibrary(oleaut_);
  }
  AccessibilityLibrary(const AccessibilityLibrary&) = delete;
  AccessibilityLibrary& operator=(const AccessibilityLibrary&) = delete;

  bool Loaded() const { return fromWindow_ != nullptr && freeString_ != nullptr; }

  // The client object of `control` (OBJID_CLIENT) and its name, value and role.
  Accessible Read(HWND control) const {
    Accessible seen;
    IAccessible* object = nullptr;
    if (FAILED(fromWindow_(control, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                           reinterpret_cast<void**>(&object))) ||
        object == nullptr) {
      return seen;
    }
    seen.found = true;
    VARIANT self;
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    seen.name = Take(object, self, &IAccessible::get_accName);
    seen.value = Take(object, self, &IAccessible::get_accValue);
    VARIANT role;
    role.vt = VT_EMPTY;
    if (SUCCEEDED(object->get_accRole(self, &role)) && role.vt == VT_I4) seen.role = role.lVal;
    object->Release();
    return seen;
  }

 private:
  using FromWindow = HRESULT(WINAPI*)(HWND, DWORD, REFIID, void**);
  using FreeString = void(WINAPI*)(BSTR);
  using TextProperty = HRESULT (STDMETHODCALLTYPE IAccessible::*)(VARIANT, BSTR*);

  std::wstring Take(IAccessible* object, VARIANT self, TextProperty property) const {
    BSTR text = nullptr;
    std::wstring result;
    if (SUCCEEDED((object->*property)(self, &text)) && text != nullptr) result = text;
    if (text != nullptr) freeString_(text);
    return result;
  }

  HMODULE oleacc_;
  HMODULE oleaut_;
  FromWindow fromWindow_ = nullptr;
  FreeString freeString_ = nullptr;
};

// Each control is named by its text, the folder box by the label right before it, and the
// folder box's value is its folder. Roles and the progress bar's value come from the layer's
// objects for each control class, which Wine 8 lacks: its objects are plain client areas
// (ROLE_SYSTEM_CLIENT) without a value for the bar. Those are checked where the layer has them
// and told where it has not.
TEST_F(SetupWindowKeyboardTest, AScreenReaderNamesEachControlByItsText) {
  AccessibilityLibrary accessibility;
  if (!accessibility.Loaded()) GTEST_SKIP() << "no accessibility library here";
  ASSERT_NE(Open(L"", WindowsVersion::kWin7), nullptr);
  const std::string label = "Specify the location of the Quorvella folder.";
  const struct {
    HWND control;
    std::string name;  // empty: not checked
    long role;
  } controls[] = {
      {Edit(), label, ROLE_SYSTEM_TEXT},
      {Button(window_, kIdEmoji), kEmoji, ROLE_SYSTEM_CHECKBUTTON},
      {Button(window_, kIdShortcuts), kShortcuts, ROLE_SYSTEM_CHECKBUTTON},
      {Button(window_, kIdNoRegistry), kNoRegistry, ROLE_SYSTEM_CHECKBUTTON},
      {Button(window_, kIdStillwren), kStillwren, ROLE_SYSTEM_CHECKBUTTON},
      {Button(window_, kIdClassic), kClassic, ROLE_SYSTEM_CHECKBUTTON},
      {Button(window_, kIdCurrentUser), kCurrentUser, ROLE_SYSTEM_RADIOBUTTON},
      {Button(window_, kIdAllUsers), kAllUsers, ROLE_SYSTEM_RADIOBUTTON},
      {Button(window_, kIdOk), kOk, ROLE_SYSTEM_PUSHBUTTON},
      {Button(window_, kIdCancel), kCancel, ROLE_SYSTEM_PUSHBUTTON},
      {ControlOfClass(window_, L"msctls_progress32"), "", ROLE_SYSTEM_PROGRESSBAR},
  };
  bool classObjects = true;
  for (const auto& c : controls) {
    SCOPED_TRACE(c.name.empty() ? "progress bar" : c.name);
    Accessible seen = accessibility.Read(c.control);
    ASSERT_TRUE(seen.found) << "no accessible object";
    if (!c.name.empty()) {
      EXPECT_EQ(Narrow(seen.name), c.name);
    }
    if (seen.role == ROLE_SYSTEM_CLIENT) {
      classObjects = false;
      continue;
    }
    EXPECT_EQ(seen.role, c.role);
    if (c.role == ROLE_SYSTEM_PROGRESSBAR) {
      EXPECT_FALSE(seen.value.empty()) << "no bar value";
    }
  }
  if (!classObjects) {
    std::printf("Not checked here: the accessibility layer gives plain client objects "
                "(ROLE_SYSTEM_CLIENT), without the controls' roles or the progress bar's "
                "value.\n");
  }
  EXPECT_TRUE(SamePath(accessibility.Read(Edit()).value, WindowText(Edit())))
      << "the folder box's value is not its folder";
  Close();
}

}  // namespace
