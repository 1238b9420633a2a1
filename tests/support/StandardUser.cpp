/*
 * Derives a standard user's token from the process's own and can put it on the calling thread.
 * MakeStandardUserToken yields the primary token; ScopedStandardUser duplicates it as an
 * impersonation token, sets that, and then asks TokenIsAdministrator, which sees the thread's new
 * token, to confirm the result. A token that cannot be made or set is reported to GoogleTest and
 * leaves the thread's rights as they were.
 */
#include "support/StandardUser.h"

#include <gtest/gtest.h>

namespace testing_support {

namespace {

struct AdministratorsSid {
  AdministratorsSid() {
    DWORD size = sizeof bytes;
    made = CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, bytes, &size) != FALSE;
  }
  BYTE bytes[SECURITY_MAX_SID_SIZE];
  bool made;
};

}  // namespace

KernelHandle MakeStandardUserToken() {
  KernelHandle own;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, own.Receive())) {
    ADD_FAILURE() << "OpenProcessToken failed, error " << GetLastError();
    return KernelHandle();
  }
  AdministratorsSid administrators;
  if (!administrators.made) {
    ADD_FAILURE() << "no Administrators SID, error " << GetLastError();
    return KernelHandle();
  }
  SID_AND_ATTRIBUTES denyOnly = {administrators.bytes, 0};
  KernelHandle restricted;
  // A deny-only group still matches access-denied entries but no longer grants anything, so
  // membership checks answer no.
  if (!CreateRestrictedToken(own.Get(), DISABLE_MAX_PRIVILEGE, 1, &denyOnly, 0, nullptr, 0,
                             nullptr, restricted.Receive())) {
    ADD_FAILURE() << "CreateRestrictedToken failed, error " << GetLastError();
    return KernelHandle();
  }
  return restricted;
}

bool TokenIsAdministrator() {
  AdministratorsSid administrators;
  BOOL member = FALSE;
  // When the SID could not be made, the check is not called and `member` stays FALSE.
  EXPECT_TRUE(administrators.made && CheckTokenMembership(nullptr, administrators.bytes, &member))
      << "CheckTokenMembership failed, error " << GetLastError();
  return member != FALSE;
}

ScopedStandardUser::ScopedStandardUser() {
  KernelHandle primary = MakeStandardUserToken();
  if (!primary.Valid()) return;
  KernelHandle impersonation;
  // SetThreadToken takes only an impersonation token, hence the copy of the primary one.
  if (!DuplicateTokenEx(primary.Get(), TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation,
                        TokenImpersonation, impersonation.Receive())) {
    ADD_FAILURE() << "DuplicateTokenEx failed, error " << GetLastError();
    return;
  }
  // The thread keeps its own reference to the token.
  active_ = SetThreadToken(nullptr, impersonation.Get()) != FALSE;
  EXPECT_TRUE(active_) << "SetThreadToken failed, error " << GetLastError();
  EXPECT_FALSE(active_ && TokenIsAdministrator()) << "the standard user is an administrator";
}

ScopedStandardUser::~ScopedStandardUser() {
  if (active_) EXPECT_TRUE(RevertToSelf()) << "the thread kept the standard user's token";
}

}  // namespace testing_support
