#include "app/MessageBoxes.h"

MessageBoxFunction g_showMessageBox = MessageBoxW;

int ShowSetupMessage(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style) {
  return g_showMessageBox(owner, text, caption, style);
}
