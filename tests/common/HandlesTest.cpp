// The handle holders: each real handle is closed exactly once, whichever member gives it up.
#include <windows.h>

#include <utility>

#include <gtest/gtest.h>

#include "common/Handles.h"

namespace {

// Whether `handle` is still open in this process.
bool IsOpen(HANDLE handle) {
  DWORD flags = 0;
  // The call fails for a closed handle, but Windows may give a closed value out again. A check
  // that expects false must therefore come before the next handle is created, as the Receive step
  // below does by testing `second` before it calls NewEvent.
  return GetHandleInformation(handle, &flags) != 0;
}

// With no name, each call creates an event of its own, so closing one cannot affect another.
HANDLE NewEvent() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

TEST(HandlesTest, EveryWayOfGivingUpAHandleClosesItOnceOrHandsItOver) {
  HANDLE first = NewEvent();
  HANDLE second = NewEvent();
  ASSERT_TRUE(IsOpen(first) && IsOpen(second));
  {
    KernelHandle held(first);
    held.Reset(second);
    EXPECT_FALSE(IsOpen(first)) << "Reset closes what was held";
    EXPECT_EQ(held.Get(), second);

    KernelHandle moved(std::move(held));
    EXPECT_FALSE(held.Valid());
    EXPECT_EQ(moved.Get(), second);
    EXPECT_TRUE(IsOpen(second)) << "a move hands the handle over";

    // Receive returns the address of the emptied holder's slot for a creating call to fill; what
    // is written there belongs to the holder.
    HANDLE* slot = moved.Receive();
    EXPECT_FALSE(IsOpen(second)) << "Receive closes what was held";
    EXPECT_EQ(*slot, nullptr);
    *slot = NewEvent();
    HANDLE received = moved.Get();
    EXPECT_TRUE(IsOpen(received));
    moved.Close();
    moved.Close();  // the second close finds nothing to close
    EXPECT_FALSE(IsOpen(received));
    EXPECT_FALSE(moved.Valid());
  }

  HANDLE kept = NewEvent();
  {
    KernelHandle released(kept);
    EXPECT_EQ(released.Release(), kept);
  }
  // The holder's destructor has run by now, so an open handle shows that Release left it nothing
  // to close.
  EXPECT_TRUE(IsOpen(kept)) << "Release gives the handle up unclosed";
  CloseHandle(kept);
}

TEST(HandlesTest, EachHolderKnowsItsOwnEmptyValue) {
  // Both values count as empty because Windows calls differ in how they fail: CreateFileW returns
  // INVALID_HANDLE_VALUE, CreateEventW returns null.
  EXPECT_FALSE(KernelHandle(INVALID_HANDLE_VALUE).Valid());
  EXPECT_FALSE(KernelHandle(nullptr).Valid());
  FindHandle search;
  EXPECT_EQ(search.Get(), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(search.Valid());

  // A failed FindFirstFileW leaves the holder empty; a good one is closed with FindClose.
  WIN32_FIND_DATAW entry;
  FindHandle missing(FindFirstFileW(L"C:\\no such folder\\*", &entry));
  EXPECT_FALSE(missing.Valid());
  FindHandle found(FindFirstFileW(L"C:\\windows\\*", &entry));
  ASSERT_TRUE(found.Valid());
  found.Close();
  EXPECT_EQ(found.Get(), INVALID_HANDLE_VALUE);

  RegKey key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_READ, key.Receive()),
            ERROR_SUCCESS);
  // The raw value is copied before Close, so the query below can show that the key itself was
  // closed.
  HKEY opened = key.Get();
  key.Close();
  DWORD subkeys = 0;
  EXPECT_NE(RegQueryInfoKeyW(opened, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS)
      << "the key handle is closed";
}

}  // namespace
