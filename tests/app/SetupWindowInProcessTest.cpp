// The setup window procedure run inside the test process, for what cannot be seen from outside:
// the font its controls use and that the font is gone once the window is; the boxes an install
// started with OK shows, behind the box seam; the state of each control around a run; and the
// window and its bar while a run is held at the end of its copy.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/InstallWorker.h"
#include "app/SetupControls.h"
#include "app/SetupState.h"
#include "app/SetupWindow.h"
#include "app/SetupWindowDriver.h"
#include "common/Handles.h"
#include "support/Distribution.h"
#include "support/FileSystem.h"
#include "support/InstallRecord.h"
#include "support/MessageBoxRecorder.h"

namespace {

using namespace testing_support;

const wchar_t kClassName[] = L"SetupWindowInProcessTest";

// Dispatches this thread's messages until `done` holds after a dispatch or WM_QUIT arrives.
struct PumpOutcome {
  bool quit = false;
  WPARAM quitCode = 0;
  bool timedOut = false;
};
PumpOutcome Pump(const std::function<bool()>& done, DWORD timeoutMs = 60000) {
  PumpOutcome outcome;
  ULONGLONG deadline = GetTickCount64() + timeoutMs;
  while (!done()) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        outcome.quit = true;
        outcome.quitCode = message.wParam;
        return outcome;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
      if (done()) return outcome;
    }
    ULONGLONG now = GetTickCount64();
    if (now >= deadline) {
      outcome.timedOut = true;
      return outcome;
    }
    // What `done` waits for may change without a message to this thread (an event another
    // thread sets): look again at least every 20 ms.
    DWORD wait = static_cast<DWORD>(deadline - now < 20 ? deadline - now : 20);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT);
  }
  return outcome;
}

// The setup window of this process; destroyed, with its class and every message it leaves,
// when the test ends.
class SetupWindowInProcessTest : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = SetupWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    ASSERT_NE(RegisterClassW(&windowClass), 0);
    window_ = CreateWindowExW(0, kClassName, L"Quorvella Setup", WS_POPUPWINDOW | WS_CAPTION, 100,
                              100, 400, 480, nullptr, nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    UnregisterClassW(kClassName, GetModuleHandleW(nullptr));
  }

  void Command(int id) {
    SendMessageW(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  }

  HWND window_ = nullptr;
};

// The controls a user can change or press, in the order InputsEnabled gives them.
std::vector<HWND> Inputs() {
  return {g_pathEdit,       g_emojiCheck,    g_shortcutsCheck,  g_noRegistryCheck,
          g_stillwrenCheck, g_classicCheck,  g_currentUserRadio, g_allUsersRadio,
          g_okButton,       g_cancelButton};
}
std::vector<bool> InputsEnabled() {
  std::vector<bool> enabled;
  for (HWND control : Inputs()) enabled.push_back(IsWindowEnabled(control) != FALSE);
  return enabled;
}
int BarPosition() { return static_cast<int>(SendMessageW(g_progressBar, PBM_GETPOS, 0, 0)); }
bool IsChecked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// The bar position while each box was up.
std::vector<int> g_barUnderBox;
void NoteBar() { g_barUnderBox.push_back(BarPosition()); }

TEST_F(SetupWindowInProcessTest, ClosingTheWindowDeletesTheFontAndEndsTheLoopWithZero) {
  HFONT font = g_font;
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));
  LOGFONTW description = {};
  ASSERT_EQ(GetObjectW(font, sizeof description, &description), static_cast<int>(sizeof description));
  EXPECT_STREQ(description.lfFaceName, L"Tahoma");
  EXPECT_EQ(description.lfHeight, 14);
  EXPECT_EQ(description.lfWeight, FW_NORMAL);
  // Every control but the progress bar shows its text in that font. (Asked from another
  // process, Wine answers WM_GETFONT with null, so this is checked here.)
  int withFont = 0;
  for (HWND control = GetWindow(window_, GW_CHILD); control != nullptr;
       control = GetWindow(control, GW_HWNDNEXT)) {
    wchar_t className[64] = {};
    GetClassNameW(control, className, 64);
    HFONT used = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    if (_wcsicmp(className, L"msctls_progress32") == 0) {
      EXPECT_NE(used, font) << "the progress bar has no text";
    } else {
      EXPECT_EQ(used, font) << "control " << GetDlgCtrlID(control);
      ++withFont;
    }
  }
  EXPECT_EQ(withFont, 11);

  DestroyWindow(window_);
  EXPECT_EQ(GetObjectType(font), 0u) << "the font outlived the window";
  MSG message = {};
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 0u);
}

// OK with a folder setup refuses, twice with different shortcut choices, then with a usable
// folder: each failure shows its box owned by the window over the bar where the run stopped,
// then sets the bar to 0 and gives every control its state from before the run back; the
// success box ends the loop with 0.
TEST_F(SetupWindowInProcessTest, EachRunShowsItsBoxAndAFailedOneGivesTheControlsBack) {
  RemoveInstallTraces();
  std::wstring root = FreshTestFolder();
  Distribution distribution = MakeDistribution(root + L"\\dist");
  ScopedCurrentDirectory inDistribution(distribution.folder);
  g_barUnderBox.clear();
  MessageBoxRecorder recorder(IDOK, NoteBar);
  const std::wstring refusal =
      L"Quorvella cannot be installed into the folder \"relative\\folder\": the path is not a "
      L"full path. It must start with a drive letter (such as C:\\) or a network share (such as "
      L"\\\\server\\share).\nPlease choose another folder and try again.";
  SetWindowTextW(g_pathEdit, L"relative\\folder");
  Command(kIdNoRegistryCheck);

  const struct {
    const char* name;
    bool shortcuts;
    std::vector<bool> enabled;  // as InputsEnabled gives them, before and after the run
  } failures[] = {
      {"shortcuts ticked", true, {true, true, true, true, true, true, true, true, true, true}},
      {"shortcuts unticked", false,
       {true, true, true, true, false, false, true, true, true, true}},
  };
  for (const auto& c : failures) {
    SCOPED_TRACE(c.name);
    if (IsChecked(g_shortcutsCheck) != c.shortcuts) Command(kIdShortcutsCheck);
    ASSERT_EQ(InputsEnabled(), c.enabled);
    recorder.Clear();
    g_barUnderBox.clear();
    Command(kIdOkButton);
    PumpOutcome outcome = Pump([&] { return !recorder.Boxes().empty(); });
    ASSERT_FALSE(outcome.timedOut) << "no box";
    EXPECT_FALSE(outcome.quit) << "setup ended after a failed run";
    ASSERT_EQ(recorder.Boxes().size(), 1u);
    const BoxShown& box = recorder.Boxes()[0];
    EXPECT_EQ(Narrow(box.text), Narrow(refusal));
    EXPECT_EQ(Narrow(box.caption), "Quorvella Setup");
    EXPECT_EQ(box.style, static_cast<UINT>(MB_OK | MB_ICONERROR));
    EXPECT_EQ(box.owner, window_);
    EXPECT_EQ(g_barUnderBox, std::vector<int>({10}));
    EXPECT_EQ(BarPosition(), 0) << "after the box";
    EXPECT_EQ(InputsEnabled(), c.enabled);
    EXPECT_EQ(IsChecked(g_shortcutsCheck), c.shortcuts);
    EXPECT_TRUE(IsChecked(g_noRegistryCheck));
  }

  std::wstring target = root + L"\\target";
  SetWindowTextW(g_pathEdit, target.c_str());
  recorder.Clear();
  g_barUnderBox.clear();
  Command(kIdOkButton);
  // Until the result is in, nothing the user could press does anything, the close box included.
  EXPECT_EQ(InputsEnabled(), std::vector<bool>(10, false));
  Command(kIdNoRegistryCheck);
  Command(kIdOkButton);
  SendMessageW(window_, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(window_)) << "the close box ended a running install";
  EXPECT_TRUE(IsChecked(g_noRegistryCheck)) << "a click reached a disabled box";

  PumpOutcome outcome = Pump([] { return false; });
  ASSERT_TRUE(outcome.quit) << "no end after the success box";
  EXPECT_EQ(outcome.quitCode, 0u);
  ASSERT_EQ(recorder.Boxes().size(), 1u) << "one run, one box";
  const BoxShown& box = recorder.Boxes()[0];
  EXPECT_EQ(Narrow(box.text), "Quorvella setup has successfully completed.");
  EXPECT_EQ(Narrow(box.caption), "Quorvella Setup");
  EXPECT_EQ(box.style, static_cast<UINT>(MB_OK));
  EXPECT_EQ(box.owner, window_);
  EXPECT_EQ(g_barUnderBox, std::vector<int>({100}));
  EXPECT_EQ(ListTree(target), InstalledTree());
}

// A run held where the payload's copy has returned while the bar still follows it: the window
// answers another thread's messages and shows the copy's position, with every input disabled;
// let go, the run ends with its box. The hold makes the moment certain on any machine.
struct HeldCopy {
  KernelHandle held = KernelHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  KernelHandle release = KernelHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
};
void HoldTheCopy(void* context) {
  HeldCopy* copy = static_cast<HeldCopy*>(context);
  SetEvent(copy->held.Get());
  WaitForSingleObject(copy->release.Get(), 120000);
}

// Asks the window from another thread, as another program would, while the test's thread pumps.
struct Probes {
  HWND window = nullptr;
  int answered = 0;
  std::vector<int> positions;
  KernelHandle done = KernelHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
};
DWORD WINAPI Probe(void* context) {
  Probes* probes = static_cast<Probes*>(context);
  for (int i = 0; i < 5; ++i) {
    DWORD_PTR reply = 0;
    // Generous: a window whose thread waits for the run never answers at all.
    if (SendMessageTimeoutW(probes->window, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &reply) != 0) {
      ++probes->answered;
    }
    if (SendMessageTimeoutW(g_progressBar, PBM_GETPOS, 0, 0, SMTO_NORMAL, 30000, &reply) != 0) {
      probes->positions.push_back(static_cast<int>(reply));
    }
  }
  SetEvent(probes->done.Get());
  return 0;
}

TEST_F(SetupWindowInProcessTest, WhileTheCopyIsHeldTheWindowAnswersAndItsBarShowsTheCopy) {
  RemoveInstallTraces();
  std::wstring root = FreshTestFolder();
  Distribution distribution = MakeDistribution(root + L"\\dist");
  // Big enough for the bar to follow the copy: 40 files of 1 MB.
  for (int i = 0; i < 40; ++i) {
    WriteTextFile(distribution.payload + L"\\bulk\\part" + std::to_wstring(i) + L".bin",
                  std::string(1024 * 1024, static_cast<char>('a' + i % 26)));
  }
  const std::vector<std::wstring> installed =
      With(ListTree(distribution.payload), {kInstallRecordName});
  ScopedCurrentDirectory inDistribution(distribution.folder);
  g_barUnderBox.clear();
  MessageBoxRecorder recorder(IDOK, NoteBar);
  HeldCopy copy;
  InstallWorker::SetCopyReturnedHook(HoldTheCopy, &copy);
  const std::wstring target = root + L"\\target";
  SetWindowTextW(g_pathEdit, target.c_str());
  Command(kIdNoRegistryCheck);
  Command(kIdOkButton);

  PumpOutcome outcome = Pump([&] {
    return WaitForSingleObject(copy.held.Get(), 0) == WAIT_OBJECT_0 && BarPosition() > 10;
  });
  EXPECT_FALSE(outcome.timedOut) << "the copy was not held with the bar past 10 (bar at "
                                 << BarPosition() << ")";
  Probes probes;
  probes.window = window_;
  if (!outcome.timedOut) {
    HANDLE prober = CreateThread(nullptr, 0, Probe, &probes, 0, nullptr);
    EXPECT_NE(prober, nullptr);
    if (prober != nullptr) {
      EXPECT_FALSE(
          Pump([&] { return WaitForSingleObject(probes.done.Get(), 0) == WAIT_OBJECT_0; })
              .timedOut);
      WaitForSingleObject(prober, 60000);
      CloseHandle(prober);
    }
    EXPECT_EQ(probes.answered, 5) << "the window did not answer while the run was held";
    EXPECT_EQ(probes.positions.size(), 5u);
    for (int position : probes.positions) {
      EXPECT_TRUE(position > 10 && position < 50) << "bar at " << position << " during the copy";
    }
    EXPECT_EQ(InputsEnabled(), std::vector<bool>(10, false));
  }
  SetEvent(copy.release.Get());

  outcome = Pump([] { return false; });
  InstallWorker::SetCopyReturnedHook(nullptr, nullptr);
  ASSERT_TRUE(outcome.quit) << "no end after the success box";
  ASSERT_EQ(recorder.Boxes().size(), 1u);
  EXPECT_EQ(Narrow(recorder.Boxes()[0].text), "Quorvella setup has successfully completed.");
  EXPECT_EQ(g_barUnderBox, std::vector<int>({100}));
  EXPECT_EQ(ListTree(target), installed);
}

}  // namespace
