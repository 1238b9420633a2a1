// The controls of the setup window: their handles and the table they are built from.
#pragma once

#include <windows.h>

// Control ids. The label shares 1001 with the edit box; nothing addresses either by id.
enum SetupControlId : int {
  kIdPathEdit = 1001,
  kIdEmojiCheck = 1002,
  kIdShortcutsCheck = 1003,
  kIdNoRegistryCheck = 1004,
  kIdStillwrenCheck = 1005,
  kIdOkButton = 1006,
  kIdCancelButton = 1007,
  kIdProgressBar = 1008,
  kIdClassicCheck = 1009,
  kIdCurrentUserRadio = 1010,
  kIdAllUsersRadio = 1011,
};

// Handles of the controls that the window procedure reads or changes (one setup window per
// process). g_progressBar is declared in app/SetupState.h.
extern HFONT g_font;
extern HWND g_pathEdit;
extern HWND g_emojiCheck;
extern HWND g_shortcutsCheck;
extern HWND g_noRegistryCheck;
extern HWND g_stillwrenCheck;
extern HWND g_classicCheck;
extern HWND g_currentUserRadio;
extern HWND g_allUsersRadio;
extern HWND g_okButton;
extern HWND g_cancelButton;

// Creates g_font, a 14-pixel Tahoma; it may come back null, and the controls then keep the
// system font.
void CreateSetupFont();
// Deletes g_font once; later calls do nothing.
void ReleaseSetupFont();

// Creates every control of the setup window as a child of `window`, in layout order (which is
// also their order among the window's children: the order Tab follows, with the label right
// before the edit box, which the accessibility layer names by it), stores the handles above and
// g_progressBar, and gives every control but the progress bar g_font. The emoji check box is visible only when
// `osMajorVersion` is below 10. States are left as created: nothing checked, the two
// shortcut-mode boxes disabled, the edit box empty, the progress bar at the control's default.
void CreateSetupControls(HWND window, DWORD osMajorVersion);

// The enabled state of every control the user can change or press: the edit box, the five
// check boxes, the two radio buttons, OK and Cancel.
struct InputControlStates {
  bool enabled[10];
};
// Remembers in `before` which of those controls are enabled, then disables them all, for the
// time an install runs.
void DisableInputControls(InputControlStates* before);
// Gives each of those controls back the enabled state it had in `before`.
void RestoreInputControls(const InputControlStates& before);
