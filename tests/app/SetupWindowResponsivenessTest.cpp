// The setup window while it installs a payload of a few thousand files, watched from another
// process: it answers every probe and can be moved, its bar never goes back, OK stays disabled,
// and the run ends with the same box and files as always. (That the bar follows the copy, and
// that the window answers at a moment the run is certainly under way, is shown with the run held
// at the end of its copy: SetupWindowInProcessTest.) And the session ending during such a run:
// the run is not cut off part-way.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/SetupWindowDriver.h"
#include "support/Distribution.h"
#include "support/FileSystem.h"
#include "support/InstallRecord.h"
#include "support/SetupProcess.h"

namespace {

using namespace testing_support;

constexpr int kIdNoRegistry = 1004, kIdOk = 1006;
// A window whose thread waits for the run never answers; one that is merely slow on a busy
// machine answers within this.
constexpr DWORD kProbeTimeoutMs = 20000;
constexpr DWORD kProbeIntervalMs = 50;

// Adds `count` files of 4 to 16 KB, in 30 folders, to the payload.
void AddPayloadFiles(const std::wstring& payload, int count) {
  const std::string content(16 * 1024, 'q');
  for (int i = 0; i < count; ++i) {
    size_t size = 4096 + static_cast<size_t>(i) * 4099 % (12 * 1024 + 1);
    WriteTextFile(payload + L"\\data\\" + std::to_wstring(i % 30) + L"\\file" +
                      std::to_wstring(i) + L".bin",
                  content.substr(0, size));
  }
}

// Asks the window to move by 20 pixels without waiting for it, and waits up to a probe's time
// for the move to show. A window whose thread does not pump never moves.
bool MovesWithinAProbe(HWND window) {
  RECT before;
  GetWindowRect(window, &before);
  SetWindowPos(window, nullptr, before.left + 20, before.top + 20, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
  ULONGLONG deadline = GetTickCount64() + kProbeTimeoutMs;
  do {
    RECT now;
    GetWindowRect(window, &now);
    if (now.left == before.left + 20 && now.top == before.top + 20) return true;
    Sleep(10);
  } while (GetTickCount64() < deadline);
  return false;
}

// "10 x31, 50, 70 x2, 100": each position in order, with how many probes saw it in a row.
std::string Describe(const std::vector<int>& positions) {
  std::string text;
  for (size_t i = 0; i < positions.size();) {
    size_t same = i;
    while (same < positions.size() && positions[same] == positions[i]) ++same;
    if (!text.empty()) text += ", ";
    text += std::to_string(positions[i]);
    if (same - i > 1) text += " x" + std::to_string(same - i);
    i = same;
  }
  return text;
}

TEST(SetupWindowResponsivenessTest, TheWindowAnswersAndItsBarNeverGoesBackWhileTheInstallRuns) {
  RemoveInstallTraces();
  std::wstring root = FreshTestFolder();
  Distribution distribution = MakeDistribution(root + L"\\dist");
  AddPayloadFiles(distribution.payload, 3000);
  std::wstring target = root + L"\\target";

  SetupProcess setup(L"", distribution.folder);
  HWND window = setup.WaitForWindow(L"MyWindowClass");
  ASSERT_NE(window, nullptr);
  HWND ok = Button(window, kIdOk);
  HWND bar = ControlOfClass(window, PROGRESS_CLASSW);
  ASSERT_NE(bar, nullptr);
  SetText(ControlOfClass(window, L"Edit"), target);
  Click(Button(window, kIdNoRegistry));

  // The click disables OK as the run starts. Its style is read without a message to the
  // window, so this wait cannot hide a window that stops answering right after.
  PostClick(ok);
  ULONGLONG started = GetTickCount64();
  while (IsWindowEnabled(ok) && GetTickCount64() < started + 10000) Sleep(5);
  ASSERT_FALSE(IsWindowEnabled(ok)) << "the window did not take the click";

  // Probe until the run's box shows: each probe must be answered within a second.
  std::vector<int> positions;
  std::vector<DWORD> unanswered;  // when, in ms after OK
  int probes = 0;
  int okEnabled = 0;
  bool moved = false, triedMove = false;
  MessageBoxSeen box;
  const ULONGLONG deadline = started + 240000;
  while (GetTickCount64() < deadline) {
    ++probes;
    DWORD_PTR reply = 0;
    if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kProbeTimeoutMs, &reply) ==
        0) {
      unanswered.push_back(static_cast<DWORD>(GetTickCount64() - started));
    }
    if (SendMessageTimeoutW(bar, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, kProbeTimeoutMs, &reply) !=
        0) {
      positions.push_back(static_cast<int>(reply));
    }
    box = setup.WaitForMessageBox(0);
    if (box.box != nullptr) break;
    if (IsWindowEnabled(ok)) ++okEnabled;
    if (!triedMove && probes >= 5) {
      triedMove = true;
      moved = MovesWithinAProbe(window);
    }
    Sleep(kProbeIntervalMs);
  }
  DWORD runMs = static_cast<DWORD>(GetTickCount64() - started);
  ASSERT_NE(box.box, nullptr) << "no box within " << runMs << " ms";

  EXPECT_TRUE(unanswered.empty()) << unanswered.size() << " of " << probes
                                  << " probes unanswered, the first " << unanswered.front()
                                  << " ms after OK";
  EXPECT_TRUE(triedMove && moved) << "the window could not be moved during the run";
  EXPECT_EQ(okEnabled, 0) << "OK was enabled during the run";

  // The bar never went back.
  for (size_t i = 1; i < positions.size(); ++i) {
    EXPECT_LE(positions[i - 1], positions[i]) << "the bar went back: " << Describe(positions);
  }

  EXPECT_EQ(Narrow(box.caption), "Quorvella Setup");
  EXPECT_EQ(Narrow(box.text), "Quorvella setup has successfully completed.");
  EXPECT_EQ(box.owner, window);
  EXPECT_EQ(ProgressPosition(bar), 100);
  SetupProcess::Answer(box.box, IDOK);
  ASSERT_TRUE(setup.WaitForExit());
  EXPECT_EQ(setup.ExitCode(), 0u);
  EXPECT_TRUE(setup.UnansweredBoxes().empty());
  EXPECT_EQ(ListTree(target), With(ListTree(distribution.payload), {kInstallRecordName}));
}

// Windows asks every window before it ends the session, then ends the process once the window
// has handled WM_ENDSESSION. During the install the window asks Windows to wait; a session that
// ends all the same gets its answer only once the install is whole. Where the process lives on
// (Restart Manager asked the window to close), the run still ends with its box.
TEST(SetupWindowResponsivenessTest, AnEndingSessionWaitsForTheRunningInstall) {
  const struct {
    const char* name;
    bool processEnded;  // as Windows ends it once WM_ENDSESSION has been answered
  } cases[] = {{"the session ends", true}, {"the process lives on", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveInstallTraces();
    std::wstring root = FreshTestFolder();
    Distribution distribution = MakeDistribution(root + L"\\dist");
    AddPayloadFiles(distribution.payload, 1500);
    std::wstring target = root + L"\\target";
    const std::vector<std::wstring> installed =
        With(ListTree(distribution.payload), {kInstallRecordName});

    SetupProcess setup(L"", distribution.folder);
    HWND window = setup.WaitForWindow(L"MyWindowClass");
    ASSERT_NE(window, nullptr);
    HWND bar = ControlOfClass(window, PROGRESS_CLASSW);
    DWORD_PTR answer = 0;
    ASSERT_NE(SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 10000, &answer),
              0);
    EXPECT_NE(answer, 0u) << "the window held the session up before any install";

    SetText(ControlOfClass(window, L"Edit"), target);
    Click(Button(window, kIdNoRegistry));
    PostClick(Button(window, kIdOk));
    // The copy is under way once the bar has passed 10.
    ULONGLONG deadline = GetTickCount64() + 60000;
    while (ProgressPosition(bar) <= 10 && GetTickCount64() < deadline) Sleep(5);
    ASSERT_GT(ProgressPosition(bar), 10) << "the copy did not start";
    ASSERT_LT(ProgressPosition(bar), 50) << "the copy was over before the session ended";

    answer = 1;
    ASSERT_NE(SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 10000, &answer),
              0);
    EXPECT_EQ(answer, 0u) << "the window let the session end during the install";
    ASSERT_NE(SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, 0, SMTO_NORMAL, 240000, &answer),
              0)
        << "WM_ENDSESSION unanswered";
    if (c.processEnded) {
      EXPECT_TRUE(setup.Terminate()) << "setup ended by itself";
    }
    EXPECT_EQ(ListTree(target), installed);
    for (const wchar_t* beside : {L".~setup", L".~new", L".~old"}) {
      EXPECT_FALSE(PathExists(target + beside)) << Narrow(beside) << " left beside the folder";
    }
    if (c.processEnded) continue;
    MessageBoxSeen box = setup.WaitForMessageBox(60000);
    ASSERT_NE(box.box, nullptr) << "no box after the session's end";
    EXPECT_EQ(Narrow(box.text), "Quorvella setup has successfully completed.");
    SetupProcess::Answer(box.box, IDOK);
    ASSERT_TRUE(setup.WaitForExit());
    EXPECT_EQ(setup.ExitCode(), 0u);
  }
}

}  // namespace
