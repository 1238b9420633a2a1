#include "app/SetupControls.h"

#include <commctrl.h>

#include "app/SetupState.h"
#include "common/WideText.h"

HFONT g_font = nullptr;
HWND g_pathEdit = nullptr;
HWND g_emojiCheck = nullptr;
HWND g_shortcutsCheck = nullptr;
HWND g_noRegistryCheck = nullptr;
HWND g_stillwrenCheck = nullptr;
HWND g_classicCheck = nullptr;
HWND g_currentUserRadio = nullptr;
HWND g_allUsersRadio = nullptr;
HWND g_okButton = nullptr;
HWND g_cancelButton = nullptr;

namespace {

// Check boxes and radio buttons are the manual kinds: a click changes no state by itself, the
// window procedure sets every mark.
constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;
// Tab moves through the tab stops in the order the controls are made, which is their order on
// screen: the folder box, the check boxes, the scope pair, OK and Cancel; the label and the
// progress bar are none. The scope pair is one stop, a group from its first button to OK
// (WS_GROUP): its checked button is the tab stop (a radio button's check mark sets WS_TABSTOP on
// it, and clearing the mark takes it away), and the arrow keys move within it.
constexpr DWORD kStop = WS_TABSTOP;

// A row marked kVisibleBeforeWindows10 leaves WS_VISIBLE out of its own style, since creation only
// ever adds that bit and never removes it.
enum Visibility { kAlwaysAsStyled, kVisibleBeforeWindows10 };

struct ControlRow {
  const wchar_t* className;
  const char* text;  // ASCII, widened when the control is made; null: none
  DWORD style;
  Visibility visibility;
  short x, y, width, height;  // client pixels
  int id;
  HWND* store;  // null: the handle is not kept
};

const ControlRow kControls[] = {
    {L"STATIC", "Specify the location of the Quorvella folder.", kShown, kAlwaysAsStyled,
     10, 10, 300, 25, kIdPathEdit, nullptr},
    {L"EDIT", nullptr, kShown | kStop | WS_BORDER | ES_AUTOHSCROLL, kAlwaysAsStyled,
     10, 50, 350, 25, kIdPathEdit, &g_pathEdit},
    {L"BUTTON", "Install Noto Emoji font", WS_CHILD | kStop | BS_CHECKBOX,
     kVisibleBeforeWindows10, 10, 90, 200, 25, kIdEmojiCheck, &g_emojiCheck},
    {L"BUTTON", "Create shortcuts for Quorvella", kShown | kStop | BS_CHECKBOX, kAlwaysAsStyled,
     10, 120, 300, 25, kIdShortcutsCheck, &g_shortcutsCheck},
    {L"BUTTON", "Install without modifying the registry", kShown | kStop | BS_CHECKBOX,
     kAlwaysAsStyled, 10, 150, 300, 25, kIdNoRegistryCheck, &g_noRegistryCheck},
    {L"BUTTON", "Enable Stillwren Quorvella mode in shortcut",
     kShown | kStop | WS_DISABLED | BS_CHECKBOX, kAlwaysAsStyled, 10, 180, 300, 25,
     kIdStillwrenCheck, &g_stillwrenCheck},
    {L"BUTTON", "Enable classic v60 interface mode in shortcut",
     kShown | kStop | WS_DISABLED | BS_CHECKBOX, kAlwaysAsStyled, 10, 210, 300, 25,
     kIdClassicCheck, &g_classicCheck},
    {L"BUTTON", "Install for the current user", kShown | WS_GROUP | BS_RADIOBUTTON,
     kAlwaysAsStyled, 10, 240, 300, 25, kIdCurrentUserRadio, &g_currentUserRadio},
    {L"BUTTON", "Install for all users", kShown | BS_RADIOBUTTON, kAlwaysAsStyled,
     10, 270, 300, 25, kIdAllUsersRadio, &g_allUsersRadio},
    // Both buttons carry BS_DEFPUSHBUTTON, and keep it: what Enter presses is the window's
    // own rule (app/SetupWindow.cpp), not the buttons' styles.
    {L"BUTTON", "OK", kShown | kStop | WS_GROUP | BS_DEFPUSHBUTTON, kAlwaysAsStyled,
     90, 340, 100, 25, kIdOkButton, &g_okButton},
    {L"BUTTON", "Cancel", kShown | kStop | BS_DEFPUSHBUTTON, kAlwaysAsStyled,
     220, 340, 100, 25, kIdCancelButton, &g_cancelButton},
    // Range left at the control's default, 0 to 100.
    {PROGRESS_CLASSW, nullptr, kShown, kAlwaysAsStyled, 10, 310, 300, 20, kIdProgressBar,
     &g_progressBar},
};

// The controls an install run disables, in the order of InputControlStates::enabled.
HWND* const kInputControls[] = {&g_pathEdit,         &g_emojiCheck,     &g_shortcutsCheck,
                                &g_noRegistryCheck,  &g_stillwrenCheck, &g_classicCheck,
                                &g_currentUserRadio, &g_allUsersRadio,  &g_okButton,
                                &g_cancelButton};
// The loops below index `enabled` by position in kInputControls with no bounds check, so a control
// added to one without the other must stop the build.
static_assert(sizeof kInputControls / sizeof kInputControls[0] ==
                  sizeof InputControlStates::enabled / sizeof InputControlStates::enabled[0],
              "one remembered state for each input control");

}  // namespace

void CreateSetupFont() {
  g_font = CreateFontW(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
}

// WM_SETFONT does not hand the font over to a control, so this belongs after the controls have
// stopped drawing with it.
void ReleaseSetupFont() {
  if (g_font != nullptr) {
    DeleteObject(g_font);
    g_font = nullptr;
  }
}

void CreateSetupControls(HWND window, DWORD osMajorVersion) {
  for (const ControlRow& row : kControls) {
    DWORD style = row.style;
    if (row.visibility == kVisibleBeforeWindows10 && osMajorVersion < 10) style |= WS_VISIBLE;
    WideText text;
    if (row.text != nullptr) text.Append(row.text);
    HWND control = CreateWindowExW(0, row.className, row.text != nullptr ? text.Get() : nullptr,
                                   style, row.x, row.y, row.width, row.height, window,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.id)),
                                   nullptr, nullptr);
    if (row.store != nullptr) *row.store = control;
    if (control != nullptr && row.store != &g_progressBar) {
      SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(g_font), TRUE);
    }
  }
}

void DisableInputControls(InputControlStates* before) {
  size_t i = 0;
  // The table holds the addresses of the handle variables, so this reads the handles as they are
  // now, not the nulls they start with.
  for (HWND* control : kInputControls) {
    // The state must be read before the next line clears it. A second call with the same `before`
    // would record false throughout, and restoring would then enable nothing.
    before->enabled[i++] = IsWindowEnabled(*control) != FALSE;
    EnableWindow(*control, FALSE);
  }
}

// Puts back what was recorded instead of enabling everything: a shortcut-mode box that was
// disabled before the run was recorded as false and stays disabled.
void RestoreInputControls(const InputControlStates& before) {
  size_t i = 0;
  for (HWND* control : kInputControls) EnableWindow(*control, before.enabled[i++] ? TRUE : FALSE);
}
