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
  std::wstring alsoContains = L"";  // when not empty, the box's text must hold this too
};

class SetupProcess {
 public:
  // Starts QuorvellaSetup.exe from the test programs' folder (or the copy `programCopy`) with
  // the raw `arguments` (appended to the quoted program path) in `currentDirectory`, with the
  // given simulated Windows version, on `desktop` ("<station>\<desktop>"; empty: the test's
  // own), with the test's own rights or, for `User::kStandard`, a standard user's
  // (support/StandardUser.h).
  enum class User { kTests, kStandard };
  SetupProcess(const std::wstring& arguments, const std::wstring& currentDirectory,
               WindowsVersion version = WindowsVersion::kWin10, const std::wstring& desktop = L"",
               User user = User::kTests, const std::wstring& programCopy = L"");
  ~SetupProcess();  // a process still running is ended
  SetupProcess(const SetupProcess&) = delete;
  SetupProcess& operator=(const SetupProcess&) = delete;

  bool Started() const { return process_ != nullptr; }
  // Ends the process from outside, as Task Manager would, and waits until it has ended. True
  // when it was still running.
  bool Terminate();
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
  // Every message box the run showed, in order: the expected ones, then any other.
  std::vector<MessageBoxSeen> boxes;
};

// Runs setup to its end, expecting exactly the message boxes in `expected`, in order, and
// answering each. Any other box fails the test (and is dismissed); a run that does not end in
// time fails the test and is ended.
SetupOutcome RunSetup(const std::wstring& arguments, const std::wstring& currentDirectory,
                      const std::vector<ExpectedBox>& expected = {},
                      WindowsVersion version = WindowsVersion::kWin10);

// Runs setup to its end pressing OK on every message box, and gives the boxes: for tests that
// accept one of several boxes.
SetupOutcome RunSetupCollectingBoxes(const std::wstring& arguments,
                                     const std::wstring& currentDirectory);

// True when the box shows `want`'s caption and text (whole, or containing it).
bool BoxMatches(const MessageBoxSeen& box, const ExpectedBox& want);

// Fails the test unless the run showed exactly one box and it matches one of `alternatives`.
void ExpectOneBoxOf(const SetupOutcome& outcome, const std::vector<ExpectedBox>& alternatives);

// "[caption] "text"", for failure messages.
std::string Describe(const MessageBoxSeen& box);

// An unattended install into `target` without registry writes ("--silent --no_registry_writes"
// and the folder), run as RunSetup runs it.
SetupOutcome RunUnattendedInstall(const std::wstring& target, const std::wstring& currentDirectory,
                                  const std::vector<ExpectedBox>& expected = {},
                                  WindowsVersion version = WindowsVersion::kWin10);

// The quoted `"--path=<target>"` argument; a backslash in front of the closing quote is doubled
// so that it stays in the folder text.
std::wstring PathArgument(const std::wstring& target);

// Reads a message box of another process.
MessageBoxSeen ReadMessageBox(HWND box);

// Text of any window of another process (WM_GETTEXT, which also works for EDIT controls).
std::wstring WindowText(HWND window);

// The exact text of the refusal box for `target` is checked by content; this is its caption.
constexpr wchar_t kSetupCaption[] = L"Quorvella Setup";

// The message of a run that found a file of the earlier install in use.
extern const wchar_t kClearingFailedText[];
// The message of an unattended run that has no folder to install into.
extern const wchar_t kNoFolderText[];

// The boxes of a failed run.
// The refusal of `target`: its lead naming the folder as given; the reason follows it.
ExpectedBox RefusalBox(const std::wstring& target);
// The refusal of `target` for the reason whose text holds `reason`.
ExpectedBox RefusalBox(const std::wstring& target, const std::wstring& reason);
// A file of the earlier install in use: the clearing message.
ExpectedBox ClearingFailedBox();
// The same, naming the entry something holds.
ExpectedBox ClearingFailedBox(const std::wstring& held);
// A Win32 error report, whatever its code.
ExpectedBox Win32ErrorBox();
// Too little space on the drive of `target`: both figures in whole MB.
ExpectedBox NotEnoughSpaceBox(const std::wstring& target, unsigned long neededMb,
                              unsigned long freeMb);
// A payload file that did not arrive complete; `relativePath` within the payload folder, or
// empty when any file may be named.
ExpectedBox IncompleteBox(const std::wstring& relativePath);
// An install for all users refused for want of administrator rights, naming the first place it
// may not change.
ExpectedBox NeedsAdministratorBox(const std::wstring& place);
// What the first place an install could not write belongs to.
enum class NotWritten { kRegistration, kFont, kLink };
// The warning of an install into `target` that could not write `first` (with `error`) and
// `more` further places.
ExpectedBox PartlyInstalledBox(const std::wstring& target, const std::wstring& first, DWORD error,
                               unsigned more, NotWritten what = NotWritten::kRegistration);

}  // namespace testing_support
