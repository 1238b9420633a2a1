#include "app/SetupWindow.h"

#include <commctrl.h>

#include <cwchar>

#include "app/DefaultInstallFolder.h"
#include "app/ExistingInstall.h"
#include "app/InstallMessages.h"
#include "app/InstallWorker.h"
#include "app/MessageBoxes.h"
#include "app/SetupControls.h"
#include "app/SetupLog.h"
#include "app/SetupState.h"
#include "app/SetupText.h"
#include "app/StartupMove.h"
#include "common/Handles.h"
#include "common/WindowsVersion.h"
#include "install/InstallRun.h"

namespace {

// The run OK started, from the press until its result has been shown (one window per process).
InstallWorker g_worker;
// Which input controls were enabled when the run started, to give them back after a failure.
InputControlStates g_inputBeforeRun;

// The folder the window proposed for the current scope, while it follows the scope: when no
// earlier install was found. Empty otherwise.
wchar_t g_proposedFolder[MAX_PATH] = {};
bool g_proposalFollowsScope = false;

// The control that gets the keyboard focus when the window is active again: the one that had
// it when the window last lost it to another window or to one of its own boxes. Null during a
// run, when the window itself holds the focus.
HWND g_focusToRestore = nullptr;

bool IsChecked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void SetCheck(HWND box, bool checked) {
  SendMessageW(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Toggle(HWND box) { SetCheck(box, !IsChecked(box)); }

// Notes which control has the focus, for the next activation. Disabling the window for a box
// may take the focus away before the window hears that it is no longer active: whoever shows a
// box calls this first.
void RememberFocus(HWND window) {
  HWND focus = GetFocus();
  if (focus != nullptr && IsChild(window, focus)) g_focusToRestore = focus;
}

// A plain window, unlike a dialog, would take the focus itself on activation and leave every
// control without it: the control that had it gets it back, or the window while none may.
void OnActivate(HWND window, WPARAM wParam) {
  if (LOWORD(wParam) == WA_INACTIVE) {
    RememberFocus(window);
    return;
  }
  if (HIWORD(wParam) != 0) return;  // minimized: no focus until restored
  HWND target = g_focusToRestore;
  if (target == nullptr || !IsWindowEnabled(target) || !IsWindowVisible(target)) target = window;
  SetFocus(target);
}

// The focus in the folder box, its text selected so that typing replaces it. An inactive window
// takes it when it is activated, without being activated here.
void FocusFolderBox(HWND window) {
  SendMessageW(g_pathEdit, EM_SETSEL, 0, -1);
  g_focusToRestore = g_pathEdit;
  if (GetActiveWindow() == window) SetFocus(g_pathEdit);
}

// Proposes the folder for the scope now chosen. A folder that cannot be built whole is not
// replaced by another one: the box stays empty and the install refuses an empty folder with its
// own message.
void ProposeFolderForScope() {
  BuildProposedInstallFolder(g_perUser != 0, OsMajorVersion(), g_proposedFolder, MAX_PATH);
  SetWindowTextW(g_pathEdit, g_proposedFolder);
}

// The proposed folder: an earlier install's folder, which stays whatever the scope, else the
// proposal for the scope, which follows the scope.
void FillProposedFolder(const WideText* existing) {
  g_proposalFollowsScope = existing == nullptr;
  if (existing != nullptr) {
    SetWindowTextW(g_pathEdit, existing->Get());
    return;
  }
  ProposeFolderForScope();
}

// True while the edit box still holds exactly the window's last proposal: the user has not
// typed a folder of their own.
bool EditBoxHoldsProposal() {
  int length = GetWindowTextLengthW(g_pathEdit);
  if (length < 0 || length >= MAX_PATH) return false;
  wchar_t text[MAX_PATH] = {};
  GetWindowTextW(g_pathEdit, text, MAX_PATH);
  return wcscmp(text, g_proposedFolder) == 0;
}

// A click on a scope radio button: mark it, clear the other one, set the scope, and let an
// untouched proposal follow it.
void PickScope(HWND window, bool perUser) {
  SetCheck(GetDlgItem(window, kIdCurrentUserRadio), perUser);
  SetCheck(GetDlgItem(window, kIdAllUsersRadio), !perUser);
  g_perUser = perUser ? 1 : 0;
  if (g_proposalFollowsScope && EditBoxHoldsProposal()) ProposeFolderForScope();
}

void OnCreate(HWND window) {
  // Runs before the lookup and before anything is shown.
  MoveTemporaryItemToAppData();
  WideText existing;
  bool found = FindExistingInstallFolder(&existing);
  CreateSetupFont();
  CreateSetupControls(window, OsMajorVersion());
  FillProposedFolder(found ? &existing : nullptr);
  // The radio buttons show the scope the install will use, which "--system-level" may already
  // have set to all users.
  SetCheck(g_currentUserRadio, g_perUser != 0);
  SetCheck(g_allUsersRadio, g_perUser == 0);
  SendMessageW(g_progressBar, PBM_SETPOS, 0, 0);
  // The window is not shown yet: its activation puts the focus there.
  FocusFolderBox(window);
}

// Checking the box enables the two shortcut modes without checking them; unchecking disables
// both and clears the Stillwren mode, while the classic mode keeps its mark (greyed) and still
// reaches the install.
void OnShortcutsClicked() {
  if (IsChecked(g_shortcutsCheck)) {
    EnableWindow(g_stillwrenCheck, FALSE);
    EnableWindow(g_classicCheck, FALSE);
    SetCheck(g_shortcutsCheck, false);
    SetCheck(g_stillwrenCheck, false);
  } else {
    EnableWindow(g_stillwrenCheck, TRUE);
    EnableWindow(g_classicCheck, TRUE);
    SetCheck(g_shortcutsCheck, true);
  }
}

// Every control as it was before the run, and the focus in the folder box for another try.
void GiveControlsBack(HWND window) {
  RestoreInputControls(g_inputBeforeRun);
  FocusFolderBox(window);
}

// The window after a run that did not succeed: the failure box over the bar where the run
// stopped, then the bar at 0 and every control as it was before the run, ready for another OK.
void EndFailedRun(HWND window, const InstallResult& result) {
  ShowFailureMessage(window, result, g_worker.Folder());
  SendMessageW(g_progressBar, PBM_SETPOS, 0, 0);
  g_worker.Release();
  GiveControlsBack(window);
}

// Starts the install with the folder exactly as typed and every box as it stands, hidden or
// disabled ones included, on the worker thread.
void OnOk(HWND window) {
  int length = GetWindowTextLengthW(g_pathEdit);
  HeapBlock folder(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY,
                             (static_cast<SIZE_T>(length) + 1) * sizeof(wchar_t)));
  if (folder.Get() == nullptr) return;
  wchar_t* text = static_cast<wchar_t*>(folder.Get());
  GetWindowTextW(g_pathEdit, text, length + 1);

  InstallRequest request;
  request.perUser = g_perUser != 0;
  request.installEmojiFont = IsChecked(g_emojiCheck);
  request.createShortcuts = IsChecked(g_shortcutsCheck);
  request.noRegistryWrites = IsChecked(g_noRegistryCheck);
  request.stillwrenMode = IsChecked(g_stillwrenCheck);
  request.classicTheme = IsChecked(g_classicCheck);
  request.logFile = SetupLogPath();
  // The window holds the focus while its controls are disabled: no control keeps it greyed.
  g_focusToRestore = nullptr;
  if (GetActiveWindow() == window) SetFocus(window);
  DisableInputControls(&g_inputBeforeRun);
  // Every run starts the bar from 0, which its positions are then only allowed to raise.
  SendMessageW(g_progressBar, PBM_SETPOS, 0, 0);
  if (!g_worker.Start(window, text, request)) {
    // No thread: the run fails before it began, with the reason in words.
    InstallResult notStarted;
    notStarted.status = InstallStatus::kWin32Error;
    notStarted.win32Error = GetLastError();
    ShowFailureMessage(window, notStarted, text);
    GiveControlsBack(window);
  }
}

// Positions arrive in order from the worker; the bar still never goes back during a run.
void OnRunProgress(WPARAM position) {
  if (!g_worker.Running()) return;
  LRESULT shown = SendMessageW(g_progressBar, PBM_GETPOS, 0, 0);
  if (static_cast<LRESULT>(position) > shown) SendMessageW(g_progressBar, PBM_SETPOS, position, 0);
}

// The run's result, shown owned by the window: success ends setup, a failure leaves the window
// for another try.
void OnRunEnded(HWND window) {
  if (!g_worker.Running()) return;
  g_worker.Join();
  InstallResult result = g_worker.Result();
  if (result.status == InstallStatus::kPartlyInstalled) {
    // Installed: the warning says what is missing, in place of the success message.
    ShowFailureMessage(window, result, g_worker.Folder());
  } else if (!result.Succeeded()) {
    EndFailedRun(window, result);
    return;
  } else {
    ShowSetupMessage(window, L"Quorvella setup has successfully completed.", kSetupCaption, MB_OK);
  }
  g_worker.Release();
  ReleaseSetupFont();
  PostQuitMessage(0);
}

void OnCancel(HWND window) {
  // Answered No, the question gives the focus back where it was.
  RememberFocus(window);
  if (ShowSetupMessage(window, L"Would you like to cancel Quorvella Setup?", kSetupCaption,
                       MB_YESNO) != IDYES) {
    return;
  }
  ReleaseSetupFont();
  PostQuitMessage(0);
}

void OnCommand(HWND window, int id, int notification) {
  // During a run the controls are disabled; a command sent by another program changes nothing.
  if (g_worker.Busy()) return;
  switch (id) {
    case kIdEmojiCheck: Toggle(g_emojiCheck); break;
    case kIdShortcutsCheck: OnShortcutsClicked(); break;
    case kIdNoRegistryCheck: Toggle(g_noRegistryCheck); break;
    case kIdStillwrenCheck: Toggle(g_stillwrenCheck); break;
    case kIdClassicCheck: Toggle(g_classicCheck); break;
    case kIdOkButton: OnOk(window); break;
    case kIdCancelButton: OnCancel(window); break;
    // Radio buttons also send BN_DOUBLECLICKED; only a click picks the scope.
    case kIdCurrentUserRadio:
      if (notification == BN_CLICKED) PickScope(window, true);
      break;
    case kIdAllUsersRadio:
      if (notification == BN_CLICKED) PickScope(window, false);
      break;
    default: break;  // the edit box's notifications and anything else
  }
}

// Tab and Shift+Tab: the next or the previous tab stop in the controls' order, which is their
// order on screen, past hidden and disabled controls. The folder box is entered with its text
// selected.
void MoveToTabStop(HWND window, HWND from, bool backwards) {
  HWND next = GetNextDlgTabItem(window, from == window ? nullptr : from, backwards ? TRUE : FALSE);
  if (next == nullptr) return;
  if (next == g_pathEdit) SendMessageW(g_pathEdit, EM_SETSEL, 0, -1);
  g_focusToRestore = next;
  SetFocus(next);
}

// An arrow key on a scope button moves the focus to the other one. The buttons are not the
// automatic kind, so the move alone marks nothing: the button that takes the focus is chosen as
// a click chooses it.
void MoveInScopePair(HWND window, HWND from, bool backwards) {
  HWND next = GetNextDlgGroupItem(window, from, backwards ? TRUE : FALSE);
  if (next != g_currentUserRadio && next != g_allUsersRadio) return;
  g_focusToRestore = next;
  SetFocus(next);
  if (!IsChecked(next)) OnCommand(window, GetDlgCtrlID(next), BN_CLICKED);
}

}  // namespace

// The window's own keys, rather than the dialog manager's (IsDialogMessageW): that one moves
// the BS_DEFPUSHBUTTON style between the buttons as the focus moves, and Enter then follows
// the style rather than the focus.
bool IsSetupWindowMessage(HWND window, MSG* message) {
  // During a run every control is disabled and the window holds the focus: keys go on to it
  // and do nothing, as clicks do.
  if (message->message != WM_KEYDOWN || g_worker.Busy()) return false;
  HWND focus = message->hwnd;
  if (focus != window && !IsChild(window, focus)) return false;
  WPARAM key = message->wParam;
  switch (key) {
    case VK_TAB:
      MoveToTabStop(window, focus, GetKeyState(VK_SHIFT) < 0);
      break;
    case VK_RETURN:
      OnCommand(window, focus == g_cancelButton ? kIdCancelButton : kIdOkButton, BN_CLICKED);
      break;
    case VK_ESCAPE:
      OnCommand(window, kIdCancelButton, BN_CLICKED);
      break;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      // Elsewhere the arrow keys are the control's own (the folder box moves its caret).
      if (focus != g_currentUserRadio && focus != g_allUsersRadio) return false;
      MoveInScopePair(window, focus, key == VK_LEFT || key == VK_UP);
      break;
    default:
      return false;
  }
  // A keyboard user sees where the focus is.
  SendMessageW(window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
  return true;
}

LRESULT CALLBACK SetupWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      OnCreate(window);
      return 0;
    case WM_COMMAND:
      OnCommand(window, LOWORD(wParam), HIWORD(wParam));
      return 0;
    case kRunProgressMessage:
      OnRunProgress(wParam);
      return 0;
    case kRunEndedMessage:
      OnRunEnded(window);
      return 0;
    case WM_ACTIVATE:
      OnActivate(window, wParam);
      return 0;
    case WM_QUERYENDSESSION:
      // Ending the session now would cut the install off part-way: Windows is asked to wait.
      if (g_worker.Running()) return FALSE;
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_ENDSESSION:
      // The session ends all the same, and Windows may end the process once this returns: the
      // install ends first. Should the process live on, the run's box still follows.
      if (wParam != FALSE) g_worker.WaitForEnd();
      return 0;
    case WM_CLOSE:
      // The close box asks nothing; during a run it does nothing either.
      if (!g_worker.Busy()) DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      // A window destroyed during a run waits for it: the run's storage must outlive its thread.
      g_worker.Release();
      ReleaseSetupFont();
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}
