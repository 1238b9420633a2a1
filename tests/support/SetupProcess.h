// Runs the built QuorvellaSetup.exe as a separate process, as a user or a deployment script
// would, and watches the message boxes it shows.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testing_support {

// Windows versions Wine can simulate for the setup program alone.
enum class WindowsVersion { kXp, kVista, kWin7, kWin8, kWin81, kWin10 };

// A message box of another process as it reads from outside: its icon cannot be told from
// there (icon handles belong to their process), so the boxes' icons are checked in process,
// behind the box seam of app/MessageBoxes.h.
struct MessageBoxSeen {
  HWND box = nullptr;
  std::wstring caption;
  std::wstring text;
  HWND owner = nullptr;
};

// Expected message box: checked in order against the boxes the run shows, then answered.
struct ExpectedBox {
  std::wstring caption;
  std::wstring text;     // the whole text; see textContains
  int answer = IDOK;     // button pressed
  bool textContains = false;  // `text` need only occur in the box's text
};

class SetupProcess {
 public:
  // Starts QuorvellaSetup.exe from the test programs' folder with the raw `arguments` (appended
  // to the quoted program path) in `currentDirectory`, with the given simulated Windows version,
  // on `desktop` ("<station>\<desktop>"; empty: the test's own).
  SetupProcess(const std::wstring& arguments, const std::wstring& currentDirectory,
               WindowsVersion version = WindowsVersion::kWin10, const std::wstring& desktop = L"");
  ~SetupProcess();  // a process still running is ended
  SetupProcess(const SetupProcess&) = delete;
  SetupProcess& operator=(const SetupProcess&) = delete;

  bool Started() const { return process_ != nullptr; }
  DWORD ProcessId() const { return processId_; }

  // The first visible top-level window of the process with this class, or null after timeout.
  HWND WaitForWindow(const wchar_t* className, DWORD timeoutMs = 10000);
  // The next message box not returned before, or a box with a null HWND after the timeout.
  MessageBoxSeen WaitForMessageBox(DWORD timeoutMs = 10000);
  // Presses the button with this id (IDOK, IDYES, IDNO...) of a message box.
  static void Answer(HWND box, int buttonId);

  // Waits for the process to end, pressing OK on (and recording) every message box it shows
  // meanwhile. Returns false on timeout, after ending the process.
  bool WaitForExit(DWORD timeoutMs = 30000);
  DWORD ExitCode() const { return exitCode_; }
  // Boxes seen by WaitForExit.
  const std::vector<MessageBoxSeen>& UnansweredBoxes() const { return dismissed_; }

 private:
  HANDLE process_ = nullptr;
  DWORD processId_ = 0;
  DWORD exitCode_ = STILL_ACTIVE;
  std::vector<HWND> seenBoxes_;
  std::vector<MessageBoxSeen> dismissed_;
};

struct SetupOutcome {
  bool exited = false;
  DWORD exitCode = STILL_ACTIVE;
};

// Runs setup to its end, expecting exactly the message boxes in `expected`, in order, and
// answering each. Any other box fails the test (and is dismissed); a run that does not end in
// time fails the test and is ended.
SetupOutcome RunSetup(const std::wstring& arguments, const std::wstring& currentDirectory,
                      const std::vector<ExpectedBox>& expected = {},
                      WindowsVersion version = WindowsVersion::kWin10);

// Reads a message box of another process.
MessageBoxSeen ReadMessageBox(HWND box);

// Text of any window of another process (WM_GETTEXT, which also works for EDIT controls).
std::wstring WindowText(HWND window);

// The exact text of the refusal box for `target` is checked by content; this is its caption.
constexpr wchar_t kSetupCaption[] = L"Quorvella Setup";

}  // namespace testing_support
