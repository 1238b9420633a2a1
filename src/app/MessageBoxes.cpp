#include "app/MessageBoxes.h"

#include "app/SetupLog.h"

MessageBoxFunction g_showMessageBox = MessageBoxW;

namespace {

bool g_boxesShown = true;

int UnshownAnswer(UINT style) {
  switch (style & MB_TYPEMASK) {
    case MB_YESNO: return IDNO;
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
  }
  return IDOK;
}

}  // namespace

void SetMessageBoxesShown(bool shown) { g_boxesShown = shown; }

int ShowSetupMessage(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style) {
  // Logged before it is shown: a box nobody answers is in the log all the same.
  LogMessageBox(caption, text, g_boxesShown);
  if (!g_boxesShown) return UnshownAnswer(style);
  return g_showMessageBox(owner, text, caption, style);
}
