// The text rules for install folders and the path normalisation behind the folder checks.
#include <string>

#include <gtest/gtest.h>

#include "install/TargetPathRules.h"

namespace {

struct TextCase {
  std::wstring target;
  TargetRefusal expected;
};

TEST(CheckTargetTextTest, RefusesWhatIsNotAUsableFolderText) {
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
  for (const TextCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases) << ", length " << c.target.size());
    EXPECT_EQ(CheckTargetText(c.target.c_str()), c.expected);
  }
}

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
    ASSERT_TRUE(NormalizeAbsolutePath(c.path, out, 64));
    EXPECT_EQ(std::wstring(out), std::wstring(c.normalized));
  }
  wchar_t small[8] = L"filled";
  EXPECT_FALSE(NormalizeAbsolutePath(L"C:\\Program Files", small, 8));
  EXPECT_EQ(small[0], L'\0');
  EXPECT_FALSE(NormalizeAbsolutePath(L"relative\\path", small, 8));
}

TEST(IsSameOrInsideTest, ComparesWholeComponentsWithoutCase) {
  EXPECT_TRUE(IsSameOrInside(L"C:\\Windows", L"c:\\WINDOWS"));
  EXPECT_TRUE(IsSameOrInside(L"C:\\Windows\\System32", L"C:\\Windows"));
  EXPECT_TRUE(IsSameOrInside(L"C:\\Windows", L"C:"));
  EXPECT_FALSE(IsSameOrInside(L"C:\\WindowsApps", L"C:\\Windows"));
  EXPECT_FALSE(IsSameOrInside(L"C:\\Windows", L"C:\\Windows\\System32"));
  EXPECT_FALSE(IsSameOrInside(L"D:\\Windows", L"C:\\Windows"));
}

}  // namespace
