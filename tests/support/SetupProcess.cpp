/*
 * Starts setup as a separate process and drives it from outside, through its windows. The runners
 * create a SetupProcess, wait for message boxes, answer them with posted clicks and gather boxes
 * and exit code in a SetupOutcome; the box builders supply the texts to compare with. A box handed
 * out by WaitForMessageBox is remembered in seenBoxes_, so a later wait does not report it again.
 * WaitForExit relies on this: it clicks away boxes the test has not taken and keeps them in
 * dismissed_.
 */
#include "support/SetupProcess.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "support/FileSystem.h"
#include "support/StandardUser.h"

namespace testing_support {

namespace {

// Control id under which ReadMessageBox finds a box's text; WaitForMessageBox passes over a dialog
// in which no such control exists yet.
constexpr int kMessageBoxTextId = 0xFFFF;
// Used as the timeout of waits on the process handle, so a poll pauses this long but ends at once
// when setup exits.
constexpr DWORD kPollMs = 20;

const wchar_t* VersionName(WindowsVersion version) {
  switch (version) {
    case WindowsVersion::kXp: return L"winxp64";
    case WindowsVersion::kVista: return L"vista";
    case WindowsVersion::kWin7: return L"win7";
    case WindowsVersion::kWin8: return L"win8";
    case WindowsVersion::kWin81: return L"win81";
    case WindowsVersion::kWin10: return L"win10";
  }
  return L"win10";
}

// Wine's per-program Windows version for QuorvellaSetup.exe.
void SimulateWindowsVersion(WindowsVersion version) {
  // The value stays in the registry after the run, so each SetupProcess writes it anew before
  // starting setup; otherwise the version of an earlier test would still apply.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\QuorvellaSetup.exe",
                            0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const wchar_t* name = VersionName(version);
  // The size is in bytes and counts the terminating null: "vista" gives (5 + 1) * 2 = 12.
  RegSetValueExW(key, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                 static_cast<DWORD>((wcslen(name) + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

// Carries both the criteria and the results through the single LPARAM that EnumWindows passes on.
struct WindowSearch {
  DWORD processId;
  const wchar_t* className;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM parameter) {
  WindowSearch* search = reinterpret_cast<WindowSearch*>(parameter);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  // Returning TRUE keeps the enumeration going; FALSE would end it at the first window of another
  // process.
  if (processId != search->processId || !IsWindowVisible(window)) return TRUE;
  wchar_t className[64] = {};
  GetClassNameW(window, className, 64);
  if (wcscmp(className, search->className) == 0) search->found.push_back(window);
  return TRUE;
}

std::vector<HWND> TopWindows(DWORD processId, const wchar_t* className) {
  WindowSearch search{processId, className, {}};
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

const wchar_t kClearingFailedText[] =
    L"Clearing of target directory failed. Quorvella is likely running or a file permission "
    L"issue is occurring.\nCheck Task Manager's Processes tab for instances of chrome.exe, close "
    L"them and try again.";

const wchar_t kNoFolderText[] =
    L"Failed to specify a valid path for unattended mode. Please provide a valid path and try "
    L"again.";

std::string Describe(const MessageBoxSeen& box) {
  return "[" + Narrow(box.caption) + "] \"" + Narrow(box.text) + "\"";
}

// Compares as RunSetup does but gives a plain yes or no, so ExpectOneBoxOf can try several
// alternatives without failing the test on the first mismatch.
bool BoxMatches(const MessageBoxSeen& box, const ExpectedBox& want) {
  bool text = want.textContains ? box.text.find(want.text) != std::wstring::npos
                                : box.text == want.text;
  bool also = want.alsoContains.empty() || box.text.find(want.alsoContains) != std::wstring::npos;
  return text && also && box.caption == want.caption;
}

void ExpectOneBoxOf(const SetupOutcome& outcome, const std::vector<ExpectedBox>& alternatives) {
  std::string seen;
  for (const MessageBoxSeen& box : outcome.boxes) seen += " " + Describe(box);
  // Has to be an ASSERT: it leaves the function before boxes[0] is read from an empty list.
  ASSERT_EQ(outcome.boxes.size(), 1u) << "boxes:" << seen;
  bool matched = false;
  for (const ExpectedBox& want : alternatives) matched = matched || BoxMatches(outcome.boxes[0], want);
  EXPECT_TRUE(matched) << "an unexpected box:" << seen;
}

// The text stops after the colon and is matched as a part of the box's text, so whatever reason
// setup gives is accepted; the overload below also asks for a particular one.
ExpectedBox RefusalBox(const std::wstring& target) {
  return {kSetupCaption, L"Quorvella cannot be installed into the folder \"" + target + L"\": ",
          IDOK, true};
}

ExpectedBox RefusalBox(const std::wstring& target, const std::wstring& reason) {
  ExpectedBox box = RefusalBox(target);
  box.alsoContains = reason;
  return box;
}

ExpectedBox ClearingFailedBox() { return {kSetupCaption, kClearingFailedText, IDOK, true}; }

ExpectedBox ClearingFailedBox(const std::wstring& held) {
  return {kSetupCaption, std::wstring(kClearingFailedText) + L"\nIn use: \"" + held + L"\"."};
}

// The expected text ends before the number, so a box with any error code matches.
ExpectedBox Win32ErrorBox() { return {L"Error", L"Error. Win32 error code is ", IDOK, true}; }

ExpectedBox NotEnoughSpaceBox(const std::wstring& target, unsigned long neededMb,
                              unsigned long freeMb) {
  return {kSetupCaption,
          L"Quorvella cannot be installed into the folder \"" + target +
              L"\": there is not enough free space on its drive. Quorvella needs " +
              std::to_wstring(neededMb) + L" MB, and " + std::to_wstring(freeMb) +
              L" MB are free.\nPlease free some space or choose another folder and try again."};
}

ExpectedBox IncompleteBox(const std::wstring& relativePath) {
  const std::wstring lead = L"Quorvella could not be installed: the file \"";
  // Without a path the text ends at the opening quote, which matches the box for whichever file
  // was incomplete.
  if (relativePath.empty()) return {kSetupCaption, lead, IDOK, true};
  return {kSetupCaption,
          lead + relativePath +
              L"\" of the browser did not arrive complete. The earlier install was left as it "
              L"was.\nPlease check the drive and try again."};
}

ExpectedBox NeedsAdministratorBox(const std::wstring& place) {
  return {kSetupCaption,
          L"Installing Quorvella for all users needs administrator rights, and setup does not "
          L"have them here: it may not change \"" +
              place +
              L"\".\nNothing was changed. Start setup as administrator (right-click it and choose "
              L"\"Run as administrator\"), or install for the current user."};
}

// Builds the text in three parts: what was not written, what that means to the user, and what to
// do. The second part depends on `what`, the third on `error` first and on `what` just for a
// denied access. A link with error 5 and `more` 2 reads "(Win32 error 5), and 2 more places", then
// that only a shortcut is missing, then the advice to check the folder.
ExpectedBox PartlyInstalledBox(const std::wstring& target, const std::wstring& first, DWORD error,
                               unsigned more, NotWritten what) {
  std::wstring text = L"Quorvella was installed into the folder \"" + target +
                      L"\", but setup could not write all of its registration with Windows, its "
                      L"shortcuts or its font.\nNot written: \"" +
                      first + L"\" (Win32 error " + std::to_wstring(error) + L")";
  // `more` counts the places besides `first`: 0 adds nothing, 1 gives "1 more place", 3 gives "3
  // more places".
  if (more > 0) {
    text += L", and " + std::to_wstring(more) + (more == 1 ? L" more place" : L" more places");
  }
  switch (what) {
    case NotWritten::kRegistration:
      text += L". Windows may not offer Quorvella as a browser or list it under installed "
              L"programs until it is written.\n";
      break;
    case NotWritten::kFont:
      text += L". Web pages may not show emoji until it is written.\n";
      break;
    case NotWritten::kLink:
      text += L". The browser works without it: only a shortcut is missing.\n";
      break;
  }
  // Asked before the other cases because the advice is the same for a link, a font or a
  // registration: the name must be freed before another run can help.
  if (error == ERROR_ALREADY_EXISTS) {
    text += L"Its name is taken by a folder, a link or a file with other names, which setup does "
            L"not replace. Please remove or rename \"" + first + L"\", then run setup again.";
  } else if (error != ERROR_ACCESS_DENIED) {
    text += L"Run setup again to write what is missing.";
  } else if (what == NotWritten::kLink) {
    text += L"Windows denied setup access to that folder: check that it can be written, then run "
            L"setup again.";
  } else {
    text += L"Windows denied setup access: start setup as administrator to register it.";
  }
  return {kSetupCaption, text};
}

std::wstring WindowText(HWND window) {
  wchar_t text[4096] = {};
  // GetWindowText does not fetch the text of a control in another process, so the message is sent
  // directly. The timeout keeps a hung setup from blocking the test; the text is then empty.
  SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                      5000, nullptr);
  return text;
}

MessageBoxSeen ReadMessageBox(HWND box) {
  MessageBoxSeen seen;
  seen.box = box;
  wchar_t caption[512] = {};
  GetWindowTextW(box, caption, 512);
  seen.caption = caption;
  HWND text = GetDlgItem(box, kMessageBoxTextId);
  if (text != nullptr) seen.text = WindowText(text);
  seen.owner = GetWindow(box, GW_OWNER);
  return seen;
}

// When setup cannot be started, process_ stays null, and the waiting methods then return at once
// with no window, an empty box or false.
SetupProcess::SetupProcess(const std::wstring& arguments, const std::wstring& currentDirectory,
                           WindowsVersion version, const std::wstring& desktop, User user,
                           const std::wstring& programCopy) {
  SimulateWindowsVersion(version);
  std::wstring program =
      programCopy.empty() ? ProgramFolder() + L"\\QuorvellaSetup.exe" : programCopy;
  std::wstring commandLine = L"\"" + program + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  // CreateProcessW may write into the command line it is given, so it gets a writable,
  // null-terminated copy instead of the string's own buffer.
  std::vector<wchar_t> mutableLine(commandLine.begin(), commandLine.end());
  mutableLine.push_back(L'\0');
  std::vector<wchar_t> desktopName(desktop.begin(), desktop.end());
  desktopName.push_back(L'\0');
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  // Left null for an empty `desktop`, which starts setup on the desktop of the test process.
  if (!desktop.empty()) startup.lpDesktop = desktopName.data();
  PROCESS_INFORMATION info = {};
  KernelHandle token;
  if (user == User::kStandard) {
    token = MakeStandardUserToken();
    // Must return here: the call below chooses by token.Valid(), so going on would start setup
    // with the test's own rights instead of a standard user's.
    if (!token.Valid()) return;
  }
  BOOL started =
      token.Valid()
          ? CreateProcessAsUserW(token.Get(), program.c_str(), mutableLine.data(), nullptr, nullptr,
                                 FALSE, 0, nullptr, currentDirectory.c_str(), &startup, &info)
          : CreateProcessW(program.c_str(), mutableLine.data(), nullptr, nullptr, FALSE, 0,
                           nullptr, currentDirectory.c_str(), &startup, &info);
  if (!started) {
    ADD_FAILURE() << "cannot start setup, error " << GetLastError();
    return;
  }
  CloseHandle(info.hThread);
  // The process handle is kept open until the destructor: the exit code can be read after setup
  // has ended, and the process id, by which TopWindows finds its windows, is not given to another
  // process meanwhile.
  process_ = info.hProcess;
  processId_ = info.dwProcessId;
}

SetupProcess::~SetupProcess() {
  if (process_ == nullptr) return;
  // A timeout of 0 merely asks whether setup is still running. TerminateProcess returns before the
  // process is gone, hence the second wait, so that its open files are released before the test's
  // cleanup goes on.
  if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 99);
    WaitForSingleObject(process_, 5000);
  }
  CloseHandle(process_);
}

// Tells whether setup was still running when called, so a test can see that it really was
// interrupted and had not ended by itself.
bool SetupProcess::Terminate() {
  if (process_ == nullptr) return false;
  bool running = WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
  if (running) TerminateProcess(process_, 99);
  EXPECT_EQ(WaitForSingleObject(process_, 10000), WAIT_OBJECT_0) << "setup did not end";
  // Read after the wait, since a process that has not ended yet reports STILL_ACTIVE as its code.
  GetExitCodeProcess(process_, &exitCode_);
  return running;
}

// Returns the first visible window of the class, or null when the time is up or setup ends. A
// timeout of 0 returns null without looking, unlike WaitForMessageBox.
HWND SetupProcess::WaitForWindow(const wchar_t* className, DWORD timeoutMs) {
  ULONGLONG deadline = GetTickCount64() + timeoutMs;
  while (process_ != nullptr && GetTickCount64() < deadline) {
    std::vector<HWND> windows = TopWindows(processId_, className);
    if (!windows.empty()) return windows.front();
    if (WaitForSingleObject(process_, kPollMs) == WAIT_OBJECT_0) break;
  }
  return nullptr;
}

// Looks for a box before checking the deadline, so a timeout of 0 still makes one look;
// WaitForExit depends on that. A null `box` in the result means that none came.
MessageBoxSeen SetupProcess::WaitForMessageBox(DWORD timeoutMs) {
  ULONGLONG deadline = GetTickCount64() + timeoutMs;
  while (process_ != nullptr) {
    for (HWND box : TopWindows(processId_, L"#32770")) {
      // An answer is merely posted, so an answered box can stay on the screen for a moment;
      // without this check it would be reported a second time.
      if (std::find(seenBoxes_.begin(), seenBoxes_.end(), box) != seenBoxes_.end()) continue;
      // The box is filled while it is created; wait until its buttons exist.
      if (GetDlgItem(box, kMessageBoxTextId) == nullptr) continue;
      seenBoxes_.push_back(box);
      return ReadMessageBox(box);
    }
    if (GetTickCount64() >= deadline) break;
    if (WaitForSingleObject(process_, kPollMs) == WAIT_OBJECT_0) break;
  }
  return MessageBoxSeen();
}

void SetupProcess::Answer(HWND box, int buttonId) {
  // Posted, not sent: the box's owner may be busy in a modal loop of its own.
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(box, buttonId)));
}

// Gives true when setup ended by itself in time, with its exit code stored. When the time is up,
// setup is terminated, the result is false and exitCode_ is not updated.
bool SetupProcess::WaitForExit(DWORD timeoutMs) {
  if (process_ == nullptr) return false;
  ULONGLONG deadline = GetTickCount64() + timeoutMs;
  while (GetTickCount64() < deadline) {
    if (WaitForSingleObject(process_, kPollMs) == WAIT_OBJECT_0) {
      GetExitCodeProcess(process_, &exitCode_);
      return true;
    }
    // Looks once without waiting; the wait on the process above already sets the pace of the loop.
    MessageBoxSeen box = WaitForMessageBox(0);
    if (box.box != nullptr) {
      // Kept so that the runners can report it: a box nobody expected shows up in the outcome
      // instead of holding setup until the timeout.
      dismissed_.push_back(box);
      // A box without an OK button, such as one asking yes or no, is answered with No.
      Answer(box.box, GetDlgItem(box.box, IDOK) ? IDOK : IDNO);
    }
  }
  TerminateProcess(process_, 99);
  WaitForSingleObject(process_, 5000);
  return false;
}

std::wstring PathArgument(const std::wstring& target) {
  std::wstring text = target;
  size_t backslashes = 0;
  while (backslashes < text.size() && text[text.size() - 1 - backslashes] == L'\\') ++backslashes;
  text.append(backslashes, L'\\');
  return L"\"--path=" + text + L"\"";
}

// Expects no particular box: WaitForExit answers whatever appears, and the caller checks the
// collected boxes afterwards, for example with ExpectOneBoxOf.
SetupOutcome RunSetupCollectingBoxes(const std::wstring& arguments,
                                     const std::wstring& currentDirectory) {
  SetupOutcome outcome;
  SetupProcess setup(arguments, currentDirectory);
  if (!setup.Started()) return outcome;
  outcome.exited = setup.WaitForExit(60000);
  EXPECT_TRUE(outcome.exited) << "setup did not end in time";
  outcome.exitCode = setup.ExitCode();
  outcome.boxes = setup.UnansweredBoxes();
  return outcome;
}

SetupOutcome RunUnattendedInstall(const std::wstring& target, const std::wstring& currentDirectory,
                                  const std::vector<ExpectedBox>& expected,
                                  WindowsVersion version) {
  return RunSetup(L"--silent --no_registry_writes " + PathArgument(target), currentDirectory,
                  expected, version);
}

// Takes the boxes in the order of `expected`. One with the wrong caption or text fails the test
// but is still answered and recorded, so setup can run on to its end.
SetupOutcome RunSetup(const std::wstring& arguments, const std::wstring& currentDirectory,
                      const std::vector<ExpectedBox>& expected, WindowsVersion version) {
  SetupOutcome outcome;
  SetupProcess setup(arguments, currentDirectory, version);
  if (!setup.Started()) return outcome;
  for (const ExpectedBox& want : expected) {
    MessageBoxSeen box = setup.WaitForMessageBox(30000);
    if (box.box == nullptr) {
      ADD_FAILURE() << "expected a message box [" << Narrow(want.caption) << "] \""
                    << Narrow(want.text) << "\", none came";
      // Later boxes are not waited for, as each could cost another 30 s; setup's exit is still
      // awaited below.
      break;
    }
    EXPECT_EQ(Narrow(box.caption), Narrow(want.caption)) << Describe(box);
    if (want.textContains) {
      EXPECT_NE(box.text.find(want.text), std::wstring::npos)
          << "expected the text to hold \"" << Narrow(want.text) << "\"; " << Describe(box);
    } else {
      EXPECT_EQ(Narrow(box.text), Narrow(want.text)) << Describe(box);
    }
    if (!want.alsoContains.empty()) {
      EXPECT_NE(box.text.find(want.alsoContains), std::wstring::npos)
          << "expected the text to hold \"" << Narrow(want.alsoContains) << "\"; " << Describe(box);
    }
    SetupProcess::Answer(box.box, want.answer);
    outcome.boxes.push_back(box);
  }
  outcome.exited = setup.WaitForExit(60000);
  EXPECT_TRUE(outcome.exited) << "setup did not end in time";
  // Boxes that came after the expected ones, or in place of a missing one, were clicked away by
  // WaitForExit; here they fail the test and join the outcome behind those already answered.
  for (const MessageBoxSeen& box : setup.UnansweredBoxes()) {
    ADD_FAILURE() << "unexpected message box " << Describe(box);
    outcome.boxes.push_back(box);
  }
  outcome.exitCode = setup.ExitCode();
  return outcome;
}

}  // namespace testing_support
