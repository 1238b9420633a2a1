// The growable text used for unbounded paths and message texts.
#include <string>

#include <gtest/gtest.h>

#include "common/WideText.h"

namespace {

TEST(WideTextTest, GrowsPastItsFirstBlockAndStaysTerminated) {
  WideText text;
  EXPECT_STREQ(text.Get(), L"");
  std::wstring expected;
  // 500 rounds of three characters make 1500, and the std::wstring built alongside is the
  // reference.
  for (int i = 0; i < 500; ++i) {
    text.Append(L"ab\\");
    expected += L"ab\\";
  }
  EXPECT_EQ(text.Length(), expected.size());
  EXPECT_EQ(std::wstring(text.Get()), expected);
  text.Truncate(4);
  EXPECT_STREQ(text.Get(), L"ab\\a");
  // A length beyond the current 4 characters changes nothing.
  text.Truncate(10);
  EXPECT_STREQ(text.Get(), L"ab\\a");
  // The count limits what is taken: only "xy" of "xyz" is added.
  text.Append(L"xyz", 2);
  EXPECT_STREQ(text.Get(), L"ab\\axy");
  EXPECT_FALSE(text.Failed());
}

TEST(WideTextTest, WritesDecimalNumbersAsTheErrorReportShowsThem) {
  const struct {
    unsigned long value;
    // The ends of the range matter here: 0 must still give one digit, and 4294967295 is the
    // largest 32-bit value, with ten digits.
    const wchar_t* text;
  } cases[] = {{0, L"0"}, {2, L"2"}, {145, L"145"}, {1000, L"1000"}, {4294967295ul, L"4294967295"}};
  for (const auto& c : cases) {
    WideText text(L"code ");
    text.AppendDecimal(c.value);
    EXPECT_EQ(std::wstring(text.Get()), std::wstring(L"code ") + c.text);
  }
}

}  // namespace
