// The setup window procedure run inside the test process, for what cannot be seen from outside:
// the font its controls use, and that the font is gone once the window is.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/SetupControls.h"
#include "app/SetupWindow.h"

namespace {

TEST(SetupWindowInProcessTest, ClosingTheWindowDeletesTheFontAndEndsTheLoopWithZero) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = SetupWindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"SetupWindowInProcessTest";
  ASSERT_NE(RegisterClassW(&windowClass), 0);
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Quorvella Setup",
                                WS_POPUPWINDOW | WS_CAPTION, 100, 100, 400, 480, nullptr, nullptr,
                                windowClass.hInstance, nullptr);
  ASSERT_NE(window, nullptr);

  HFONT font = g_font;
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));
  LOGFONTW description = {};
  ASSERT_EQ(GetObjectW(font, sizeof description, &description), static_cast<int>(sizeof description));
  EXPECT_STREQ(description.lfFaceName, L"Tahoma");
  EXPECT_EQ(description.lfHeight, 14);
  EXPECT_EQ(description.lfWeight, FW_NORMAL);
  // Every control but the progress bar shows its text in that font. (Asked from another
  // process, Wine answers WM_GETFONT with null, so this is checked here.)
  int withFont = 0;
  for (HWND control = GetWindow(window, GW_CHILD); control != nullptr;
       control = GetWindow(control, GW_HWNDNEXT)) {
    wchar_t className[64] = {};
    GetClassNameW(control, className, 64);
    HFONT used = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    if (_wcsicmp(className, L"msctls_progress32") == 0) {
      EXPECT_NE(used, font) << "the progress bar has no text";
    } else {
      EXPECT_EQ(used, font) << "control " << GetDlgCtrlID(control);
      ++withFont;
    }
  }
  EXPECT_EQ(withFont, 11);

  DestroyWindow(window);
  EXPECT_EQ(GetObjectType(font), 0u) << "the font outlived the window";
  MSG message = {};
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 0u);
  UnregisterClassW(windowClass.lpszClassName, windowClass.hInstance);
}

}  // namespace
