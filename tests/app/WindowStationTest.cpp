// Who can see the setup program: the rule over its session, its window station's flags and the
// Windows version, and what this test process, on a visible desktop of a user's session, gets.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/WindowStation.h"

namespace {

TEST(AnybodyCanSeeTest, SessionZeroFromVistaOnAndHiddenStationsAreSeenByNobody) {
  const struct {
    const char* what;
    VisibilityFacts facts;
    bool seen;
  } cases[] = {
      {"Windows 10, a user's session, a visible station", {10, true, 1, true, true}, true},
      {"Windows 10, session 0, a visible station", {10, true, 0, true, true}, false},
      {"Vista, session 0, a visible station", {6, true, 0, true, true}, false},
      {"Windows XP, session 0 (the console), a visible station", {5, true, 0, true, true}, true},
      {"Windows XP, session 0, a hidden station", {5, true, 0, true, false}, false},
      {"Windows 10, a user's session, a hidden station", {10, true, 2, true, false}, false},
      {"Windows 10, the session unknown, a visible station", {10, false, 0, true, true}, true},
      {"Windows 10, session 0, the station's flags unknown", {10, true, 0, false, false}, false},
      {"Windows 10, a user's session, the station's flags unknown", {10, true, 1, false, false},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AnybodyCanSee(c.facts), c.seen);
  }
}

TEST(AnybodyCanSeeTest, ATestOnAVisibleDesktopIsSeen) {
  // Wine gives every process session 1, also one on a hidden window station; Windows gives a
  // logged-on user's processes a session other than 0 from Vista on.
  DWORD session = 0xdeadbeef;
  ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &session)) << GetLastError();
  ASSERT_NE(session, 0u) << "the test runs in the services' session";
  EXPECT_TRUE(AnybodyCanSee());
}

}  // namespace
