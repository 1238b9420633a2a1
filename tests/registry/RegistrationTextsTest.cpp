// The texts composed around the install folder, compared with what Windows must read back.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "registry/RegistrationTexts.h"

namespace {

// The registration's own layout test reads every composed value back; these cases are the
// composition rules themselves: the folder exactly as given, quoting, the icon index, the
// placeholder left for Windows to fill, and a trailing backslash.
struct TextCase {
  const char* what;
  const FolderText* text;
  size_t capacity;
  const wchar_t* folder;
  const wchar_t* expected;
};

TEST(RegistrationTextsTest, ComposeAroundTheFolderExactlyAsGiven) {
  const TextCase cases[] = {
      {"icon", &kIconText, kRegistrationTextCapacity, L"C:\\My Apps\\Qu\u00f6rvella",
       L"C:\\My Apps\\Qu\u00f6rvella\\chrome.exe,0"},
      {"open", &kOpenCommand, kRegistrationTextCapacity, L"C:\\My Apps\\Q",
       L"\"C:\\My Apps\\Q\\chrome.exe\" --single-argument %1"},
      {"display icon", &kDisplayIconText, kUninstallTextCapacity, L"C:\\My Apps\\Q",
       L"C:\\My Apps\\Q\\chrome.exe"},
      {"uninstall", &kUninstallCommand, kUninstallTextCapacity, L"C:\\My Apps\\Q",
       L"\"C:\\My Apps\\Q\\uninstall.exe\""},
      // A folder ending in a backslash keeps it: the doubled backslash still names the file.
      {"open, trailing backslash", &kOpenCommand, kRegistrationTextCapacity, L"C:\\Q\\",
       L"\"C:\\Q\\\\chrome.exe\" --single-argument %1"},
      {"icon, trailing backslash", &kIconText, kRegistrationTextCapacity, L"C:\\Q\\",
       L"C:\\Q\\\\chrome.exe,0"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    wchar_t out[kRegistrationTextCapacity];
    std::fill(out, out + kRegistrationTextCapacity, L'#');
    EXPECT_TRUE(ComposeFolderText(*c.text, c.folder, out, c.capacity));
    EXPECT_EQ(std::wstring(out), std::wstring(c.expected));
  }
}

TEST(RegistrationTextsTest, ATextThatWouldBeCutIsReportedAndStaysInItsBuffer) {
  // The quoted uninstaller path is the longest path text: a 243-character folder fits its 260
  // characters, one more does not.
  const std::wstring fits = L"C:\\" + std::wstring(240, L'f');
  const std::wstring tooLong = fits + L"g";
  wchar_t out[kUninstallTextCapacity + 1];
  out[kUninstallTextCapacity] = L'#';
  EXPECT_TRUE(ComposeFolderText(kUninstallCommand, fits.c_str(), out, kUninstallTextCapacity));
  EXPECT_EQ(std::wstring(out), L"\"" + fits + L"\\uninstall.exe\"");
  EXPECT_FALSE(ComposeFolderText(kUninstallCommand, tooLong.c_str(), out, kUninstallTextCapacity));
  EXPECT_EQ(std::wstring(out).size(), kUninstallTextCapacity - 1);
  EXPECT_EQ(out[kUninstallTextCapacity], L'#') << "written past the buffer";
}

}  // namespace
