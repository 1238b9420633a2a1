// The text rules for install folders and the path normalisation behind the folder checks.
#include <string>

#include <gtest/gtest.h>

#include "install/checks/TargetPathRules.h"

namespace {

// One row of a refusal table: a folder text and the one verdict it must get. As each row names a
// single verdict, a text with two faults also fixes which check wins.
struct TextCase {
  std::wstring target;
  TargetRefusal expected;
};

// N is deduced from the array, so a table can gain or lose rows without a count to keep in step.
template <size_t N>
void ExpectTextRefusals(const TextCase (&cases)[N]) {
  // The loop must take each row by reference: the case number below is the row's address minus the
  // start of the array, which a copy would not give.
  for (const TextCase& c : cases) {
    // A failure names the row by index and length, not by its text, since one row is 100000
    // characters long.
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases) << ", length " << c.target.size());
    EXPECT_EQ(CheckTargetText(c.target.c_str()), c.expected);
  }
}

TEST(CheckTargetTextTest, RefusesWhatIsNotAUsableFolderText) {
  // Several rows fix the order of the checks. The 100000 letters are no absolute path, yet must be
  // reported as too long. A colon anywhere but after the drive letter is a bad character even
  // behind a device prefix, while the same prefix without a colon is merely not absolute. For the
  // limit, "C:\" takes 3 characters, so kMaxTargetLength - 3 letters fill it exactly and one more
  // goes over.
  const TextCase cases[] = {
      {L"", kTargetEmpty},
      {L"Apps\\Quorvella", kTargetNotAbsolute},
      {L".\\Quorvella", kTargetNotAbsolute},
      {L"\\Apps\\Quorvella", kTargetNotAbsolute},
      {L"C:Apps", kTargetNotAbsolute},
      {L"\\\\server", kTargetNotAbsolute},
      {L"\\\\server\\", kTargetNotAbsolute},
      {L"\\\\.\\C:\\Apps", kTargetBadCharacters},
      {L"\\\\.\\pipe\\x", kTargetNotAbsolute},
      {L"\\\\?\\C:\\Apps", kTargetBadCharacters},
      {L"C:\\Apps\\*", kTargetBadCharacters},
      {L"C:\\Apps\\Q?", kTargetBadCharacters},
      {L"C:\\Apps\\\"Q\"", kTargetBadCharacters},
      {L"C:\\Apps\\a<b>", kTargetBadCharacters},
      {L"C:\\Apps\\a|b", kTargetBadCharacters},
      {L"C:\\Apps\\stream:data", kTargetBadCharacters},
      {L"C:\\Apps\\tab\there", kTargetBadCharacters},
      {L"C:\\", kTargetRoot},
      {L"c:/", kTargetRoot},
      {L"C:\\.", kTargetRoot},
      {L"C:\\Apps\\..", kTargetRoot},
      {L"C:\\..\\..", kTargetRoot},
      {L"C:\\Apps\\..\\.", kTargetRoot},
      {L"\\\\server\\share", kTargetRoot},
      {L"\\\\server\\share\\", kTargetRoot},
      {std::wstring(L"C:\\") + std::wstring(kMaxTargetLength - 3, L'a'), kTargetAccepted},
      {std::wstring(L"C:\\") + std::wstring(kMaxTargetLength - 2, L'a'), kTargetTooLong},
      {std::wstring(100000, L'a'), kTargetTooLong},
      {L"C:\\Apps\\Quorvella", kTargetAccepted},
      {L"C:\\Apps\\Quorvella\\", kTargetAccepted},
      {L"d:/apps/q", kTargetAccepted},
      {L"C:\\My Apps\\Qu\u00f6rvella \u4e16\u754c", kTargetAccepted},
      {L"\\\\server\\share\\Quorvella", kTargetAccepted},
  };
  ExpectTextRefusals(cases);
}

// Windows drops the blanks and dots that end only the last component of a path, so such a
// folder is made under another name than the one its files are written to; and a device name
// in any folder of a path names the device, not a folder.
TEST(CheckTargetTextTest, RefusesFolderNamesWindowsWouldChangeOrTakeForADevice) {
  // A device name outranks a bad ending: "NUL " and "nul." are refused as devices. What counts is
  // the part before the first dot, less its trailing blanks, so "Nul .txt" is refused too. COM and
  // LPT need exactly one digit, 0 to 9 or superscript one to three; COM10 and superscript four
  // pass.
  const TextCase cases[] = {
      {L"C:\\Apps\\New ", kTargetBadComponentEnd},
      {L"C:\\Apps\\New \\", kTargetBadComponentEnd},
      {L"C:\\Apps\\New \\Quorvella", kTargetBadComponentEnd},
      {L"C:\\Apps\\D..\\Q", kTargetBadComponentEnd},
      {L"C:\\Apps\\x.", kTargetBadComponentEnd},
      {L"C:/Apps/x./", kTargetBadComponentEnd},
      {L"C:\\Apps\\...", kTargetBadComponentEnd},
      {L"C:\\Apps\\ \\Q", kTargetBadComponentEnd},
      {L"C:\\Apps\\x .\\Q", kTargetBadComponentEnd},
      {L"C:\\x.\\..\\Quorvella", kTargetBadComponentEnd},  // a name, even one ".." takes back
      {L"\\\\server\\share\\Q.", kTargetBadComponentEnd},
      {L"C:\\Apps\\CON", kTargetDeviceName},
      {L"C:\\Apps\\con.txt", kTargetDeviceName},
      {L"C:\\Apps\\NUL ", kTargetDeviceName},
      {L"C:\\Apps\\Nul .txt", kTargetDeviceName},
      {L"C:\\Apps\\nul.", kTargetDeviceName},
      {L"C:\\Apps\\aux\\Quorvella", kTargetDeviceName},
      {L"C:\\PRN\\Quorvella", kTargetDeviceName},
      {L"C:\\Apps\\COM1", kTargetDeviceName},
      {L"C:\\Apps\\com0", kTargetDeviceName},
      {L"C:\\Apps\\LPT9.log", kTargetDeviceName},
      {L"C:\\Apps\\Lpt0", kTargetDeviceName},
      {L"C:\\Apps\\COM\u00b9", kTargetDeviceName},
      {L"C:\\Apps\\LPT\u00b2", kTargetDeviceName},
      {L"C:\\Apps\\com\u00b3.txt", kTargetDeviceName},
      {L"\\\\server\\share\\NUL", kTargetDeviceName},
      {L"C:\\Apps\\..\\Quorvella", kTargetAccepted},
      {L"C:\\Apps\\.\\Quorvella\\", kTargetAccepted},
      {L"C:\\Apps\\.config", kTargetAccepted},
      {L"C:\\Apps\\Quorvella 1.2", kTargetAccepted},
      {L"C:\\Apps\\ Q", kTargetAccepted},
      {L"C:\\Apps\\COM10", kTargetAccepted},
      {L"C:\\Apps\\COM", kTargetAccepted},
      {L"C:\\Apps\\COM\u2074", kTargetAccepted},
      {L"C:\\Apps\\CONSOLE", kTargetAccepted},
      {L"C:\\Apps\\NULL.txt", kTargetAccepted},
      {L"C:\\Apps\\xCON", kTargetAccepted},
      {L"C:\\Apps\\AUX_files", kTargetAccepted},
      {L"\\\\NUL\\share.\\Quorvella", kTargetAccepted},  // a server and a share, not folders
  };
  ExpectTextRefusals(cases);
}

// The folders setup works in beside an install folder are never one: not as the install
// folder, not above it, in any case.
TEST(CheckTargetTextTest, RefusesSetupsOwnWorkNames) {
  const TextCase cases[] = {
      {L"C:\\Apps\\Quorvella.~old", kTargetSetupWorkName},
      {L"C:\\Apps\\Quorvella.~new\\", kTargetSetupWorkName},
      {L"C:\\Apps\\Quorvella.~setup", kTargetSetupWorkName},
      {L"C:\\Apps\\Quorvella.~OLD\\sub", kTargetSetupWorkName},
      {L"c:/apps/q.~New/sub/deeper", kTargetSetupWorkName},
      {L"\\\\server\\share\\Q.~SeTuP\\x", kTargetSetupWorkName},
      {L"C:\\Apps\\.~old", kTargetSetupWorkName},
      {L"C:\\Apps\\Quorvella.~old.", kTargetBadComponentEnd},
      {L"C:\\Apps\\Quorvella.~old \\sub", kTargetBadComponentEnd},
      {L"C:\\Apps\\Quorvella.~olden", kTargetAccepted},
      {L"C:\\Apps\\Quorvella.old", kTargetAccepted},
      {L"C:\\Apps\\Quorvella~new", kTargetAccepted},
      {L"C:\\Apps\\.~setup.d\\Q", kTargetAccepted},
  };
  ExpectTextRefusals(cases);
}

// Trailing dots and blanks are dropped here, where CheckTargetText refuses them, and ".." stops at
// the drive or the share. A drive root comes out as "C:" without a backslash, the form
// IsSameOrInside is given below.
TEST(NormalizeAbsolutePathTest, GivesOneSpellingForOneFolder) {
  const struct {
    const wchar_t* path;
    const wchar_t* normalized;
  } cases[] = {
      {L"C:\\Apps\\..\\Windows", L"C:\\Windows"},
      {L"C:/Apps//Quorvella/", L"C:\\Apps\\Quorvella"},
      {L"C:\\Apps\\.\\Q\\.\\", L"C:\\Apps\\Q"},
      {L"C:\\Windows.\\System32 . ", L"C:\\Windows\\System32"},
      {L"C:\\..\\Windows", L"C:\\Windows"},
      {L"C:\\", L"C:"},
      {L"\\\\srv\\share\\a\\..\\..", L"\\\\srv\\share"},
  };
  for (const auto& c : cases) {
    wchar_t out[64];
    // Stops the test on failure, because the comparison after it reads the buffer.
    ASSERT_TRUE(NormalizeAbsolutePath(c.path, out, 64));
    EXPECT_EQ(std::wstring(out), std::wstring(c.normalized));
  }
  // Filled beforehand, so that the empty string found after the failure must have been written by
  // the call.
  wchar_t small[8] = L"filled";
  // The path needs 16 characters and a terminator, more than the 8 available.
  EXPECT_FALSE(NormalizeAbsolutePath(L"C:\\Program Files", small, 8));
  EXPECT_EQ(small[0], L'\0');
  EXPECT_FALSE(NormalizeAbsolutePath(L"relative\\path", small, 8));
}

TEST(IsSameOrInsideTest, ComparesWholeComponentsWithoutCase) {
  EXPECT_TRUE(IsSameOrInside(L"C:\\Windows", L"c:\\WINDOWS"));
  EXPECT_TRUE(IsSameOrInside(L"C:\\Windows\\System32", L"C:\\Windows"));
  // A bare drive contains every folder on it.
  EXPECT_TRUE(IsSameOrInside(L"C:\\Windows", L"C:"));
  // The text "C:\Windows" is a prefix here, but the match ends in the middle of a component.
  EXPECT_FALSE(IsSameOrInside(L"C:\\WindowsApps", L"C:\\Windows"));
  // The order of arguments matters: a parent is not inside its own subfolder.
  EXPECT_FALSE(IsSameOrInside(L"C:\\Windows", L"C:\\Windows\\System32"));
  EXPECT_FALSE(IsSameOrInside(L"D:\\Windows", L"C:\\Windows"));
}

}  // namespace
