// The bounded text helpers: what the buffer holds afterwards, whether they say it fit, and that
// nothing past the capacity they were given is ever written.
#include <string>

#include <gtest/gtest.h>

#include "common/BoundedString.h"

namespace {

// Marks the characters a helper has not written. No text in these tests contains it, so an
// overwritten guard character shows up as a difference.
constexpr wchar_t kUntouched = static_cast<wchar_t>(0xBEEF);

// A buffer of `capacity` characters inside a larger array whose rest must stay untouched.
struct GuardedBuffer {
  // The initial text is copied without a check against the capacity, so a case must keep it
  // shorter than that or the guard is broken before the helper runs: L"old content" has 11
  // characters and just fits 12 with its terminator. With no initial text the storage holds no
  // terminator at all.
  explicit GuardedBuffer(size_t capacityInCharacters, const wchar_t* initial = nullptr)
      : capacity(capacityInCharacters) {
    for (wchar_t& c : storage) c = kUntouched;
    if (initial != nullptr) {
      size_t i = 0;
      for (; initial[i] != L'\0'; ++i) storage[i] = initial[i];
      storage[i] = L'\0';
    }
  }
  // The guard begins at the capacity, so with capacity 0 it covers the whole array.
  bool GuardIntact() const {
    for (size_t i = capacity; i < sizeof storage / sizeof storage[0]; ++i) {
      if (storage[i] != kUntouched) return false;
    }
    return true;
  }
  std::wstring Text() const { return std::wstring(storage, bounded::LengthWithin(storage, capacity)); }
  // LengthWithin gives back its limit when it finds no terminator, so a smaller result proves one
  // lies inside the capacity.
  bool Terminated() const { return bounded::LengthWithin(storage, capacity) < capacity; }

  size_t capacity;
  wchar_t storage[32];
};

TEST(BoundedStringTest, AppendCutsAtTheCapacityAndSaysSo) {
  const struct {
    const wchar_t* before;
    size_t capacity;
    const wchar_t* text;
    const wchar_t* after;
    bool fit;
  } cases[] = {
      {L"", 8, L"abc", L"abc", true},
      {L"C:\\Q", 9, L"\\bin", L"C:\\Q\\bin", true},    // exactly capacity - 1 characters
      {L"C:\\Q", 9, L"\\bin2", L"C:\\Q\\bin", false},  // one more is cut
      {L"1234567", 8, L"x", L"1234567", false},        // already full
      {L"", 1, L"x", L"", false},
      {L"", 1, L"", L"", true},
      {L"abc", 8, L"", L"abc", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    GuardedBuffer buffer(c.capacity, c.before);
    EXPECT_EQ(bounded::Append(buffer.storage, buffer.capacity, c.text), c.fit);
    EXPECT_TRUE(buffer.Terminated());
    EXPECT_EQ(buffer.Text(), std::wstring(c.after));
    EXPECT_TRUE(buffer.GuardIntact()) << "written past the capacity";
  }
}

TEST(BoundedStringTest, AppendRepairsABufferWithoutTerminator) {
  GuardedBuffer buffer(4);
  // Fills the whole capacity and leaves no terminator. Append has to give up the last z for one,
  // which leaves three, and reports that the text did not fit.
  for (size_t i = 0; i < 4; ++i) buffer.storage[i] = L'z';
  EXPECT_FALSE(bounded::Append(buffer.storage, buffer.capacity, L"more"));
  EXPECT_EQ(buffer.Text(), L"zzz");
  EXPECT_TRUE(buffer.GuardIntact());
}

TEST(BoundedStringTest, ZeroCapacityWritesNothing) {
  GuardedBuffer buffer(0);
  EXPECT_FALSE(bounded::Copy(buffer.storage, 0, L"x"));
  EXPECT_FALSE(bounded::Append(buffer.storage, 0, L"x"));
  EXPECT_FALSE(bounded::Compose(buffer.storage, 0, L"a", L"b"));
  EXPECT_TRUE(buffer.GuardIntact());
}

TEST(BoundedStringTest, CopyReplacesAndComposeJoinsSkippingNullPieces) {
  GuardedBuffer buffer(12, L"old content");
  EXPECT_TRUE(bounded::Copy(buffer.storage, buffer.capacity, L"new"));
  EXPECT_EQ(buffer.Text(), L"new");

  // The null piece stands between others to show that it is passed over and does not end the list.
  EXPECT_TRUE(bounded::Compose(buffer.storage, buffer.capacity, L"\"", L"C:\\Q", nullptr, L"\""));
  EXPECT_EQ(buffer.Text(), L"\"C:\\Q\"");
  EXPECT_TRUE(bounded::Compose(buffer.storage, buffer.capacity, nullptr, L"b"));
  EXPECT_EQ(buffer.Text(), L"b");

  // A cut in an early piece is reported even when the later ones add nothing.
  EXPECT_FALSE(bounded::Compose(buffer.storage, buffer.capacity, L"0123456789ab", L""));
  // Twelve characters meet a capacity of 12: eleven stay and the b gives way to the terminator.
  EXPECT_EQ(buffer.Text(), L"0123456789a");
  // A cut in the last piece.
  EXPECT_FALSE(bounded::Compose(buffer.storage, buffer.capacity, L"01234", L"56789", L"abc"));
  // The first two pieces take ten places, so one is left for the a of abc.
  EXPECT_EQ(buffer.Text(), L"0123456789a");
  EXPECT_TRUE(buffer.GuardIntact());

  // Without a capacity argument the helpers work from the array's own size: 5 gives room for four
  // characters and the terminator.
  wchar_t array[5];
  EXPECT_FALSE(bounded::Copy(array, L"12345"));
  EXPECT_EQ(std::wstring(array), L"1234");
  EXPECT_TRUE(bounded::Copy(array, L"12"));
  EXPECT_TRUE(bounded::Append(array, L"34"));
  EXPECT_FALSE(bounded::Append(array, L"5"));
  EXPECT_EQ(std::wstring(array), L"1234");
}

TEST(BoundedStringTest, LengthWithinReadsNoFurtherThanItsLimit) {
  const wchar_t unterminated[3] = {L'a', L'b', L'c'};
  EXPECT_EQ(bounded::LengthWithin(unterminated, 3), 3u);
  EXPECT_EQ(bounded::LengthWithin(L"ab", 3), 2u);
  EXPECT_EQ(bounded::LengthWithin(L"abcdef", 4), 4u);
  EXPECT_EQ(bounded::LengthWithin(L"", 0), 0u);
}

}  // namespace
