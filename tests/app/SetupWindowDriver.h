// Drives the setup window of another process as a person would, and reads back what an install
// through it left in the registry and the shell folders.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "support/SetupProcess.h"

#include "support/InstallTraces.h"

namespace testing_support {

// A child control of the setup window as another process sees it.
struct ControlSeen {
  HWND window = nullptr;
  std::wstring className;
  std::wstring text;
  LONG style = 0;
  RECT rect = {};  // in the setup window's client coordinates
  int id = 0;
};

// The window's child controls in their order among its children.
std::vector<ControlSeen> Controls(HWND setupWindow);
// The first child of this class (compared without regard to case), or null.
HWND ControlOfClass(HWND setupWindow, const wchar_t* className);
// The first child with this id and a BUTTON class, or null.
HWND Button(HWND setupWindow, int id);

// Waits until the window's thread has handled everything sent to it so far.
void Settle(HWND window);
// Waits until the setup window's thread has handled everything posted to it so far (clicks,
// keys, answers to its boxes), by posting a marker behind them and waiting for its effect.
// Lets a test check that something did not happen without sleeping. False after the timeout.
bool HandlesPosted(HWND setupWindow, DWORD timeoutMs = 10000);
// A click that opens no modal box: BM_CLICK, handled before this returns.
void Click(HWND button);
// A click that may open a modal box: posted, so this returns at once.
void PostClick(HWND button);
// The WM_COMMAND a button sends its parent, with another notification code than a click.
void SendNotification(HWND setupWindow, int id, WORD notification);
int CheckState(HWND button);  // BM_GETCHECK
int ProgressPosition(HWND progressBar);  // PBM_GETPOS
void SetText(HWND control, const std::wstring& text);  // WM_SETTEXT

// The keyboard, as the window's thread gets it. Keys are posted to the control that has the
// focus, as Windows posts a key to the focus window, so that they pass through the window's
// message loop as real keys do; the test's own display has no keyboard of its own and its
// foreground may belong to another test's window.
// The control of the setup window that has the keyboard focus (GetGUIThreadInfo of the
// window's thread); the window itself when it holds the focus; the focused button of a box it
// shows. Tests share one screen: when another test's window has taken the activation, the
// setup window is brought back to the front first, as a user would click it, and gives the
// focus back to the control that had it. Null when nothing has the focus even then.
HWND FocusedControl(HWND setupWindow);
enum class Modifier { kNone, kShift, kAlt };
// Presses and releases `key` (a virtual-key code) with the modifier held, then waits until the
// window has handled it, also when the key opened a modal box. Shift is held in the input
// state the window's thread reads with GetKeyState; Alt makes the system keys (WM_SYSKEYDOWN
// with the context bit) that Alt+F4 sends. False when the window did not handle the key in
// time or is gone.
bool PressKey(HWND setupWindow, WORD key, Modifier modifier = Modifier::kNone);
// Posts a press and release of `key` to `target` and returns at once: for keys that must reach
// the window's queue behind others, before it has handled those.
void PostKey(HWND target, WORD key, bool alt = false);
// Types `text` into the focused control: the characters that its keys would make, as
// TranslateMessage posts them. Waits until they are handled.
bool TypeText(HWND setupWindow, const std::wstring& text);

// Saves what the screen shows of `window` as a 24-bit BMP file.
bool SaveWindowImage(HWND window, const std::wstring& path);

// Registry traces of an install (ProgID copy, client key, Uninstall entry, RegisteredApplications
// value) under HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE; links on both desktops and both
// Programs folders. Removed before and after each test that installs through the window.
void RemoveInstallTraces();
bool KeyExists(HKEY root, const wchar_t* path);
// The client key "SOFTWARE\Clients\StartMenuInternet\Quorella".
extern const wchar_t kClientKey[];

// Deletes a file or a folder tree at `path`, which must end in "\Quorvella" (the start-up
// move's item). Missing items are fine.
void RemoveQuorvellaItem(const std::wstring& path);
std::wstring TemporaryFolder();  // GetTempPathW, without its trailing backslash
std::wstring ShellFolder(int csidl);  // SHGetFolderPathW
std::wstring AppDataFolder();    // CSIDL_APPDATA

// Sets an environment variable of this process (inherited by setup started afterwards) and
// puts the old value back when it goes.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const wchar_t* name, const std::wstring& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::wstring name_;
  std::wstring old_;
  bool hadValue_ = false;
};

}  // namespace testing_support
