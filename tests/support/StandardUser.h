// A standard user's rights for tests, made from the test's own (administrator's) token as UAC
// filters an administrator's token: the Administrators group deny-only and every privilege but
// the one everybody has removed. Under Wine such a token is not a member of Administrators for
// CheckTokenMembership, and the registry's access checks refuse it what a key's DACL grants to
// Administrators alone. Its file writes still succeed: Wine applies no ACLs to files.
#pragma once

#include <windows.h>

#include "common/Handles.h"

namespace testing_support {

// A primary token of a standard user, for CreateProcessAsUserW; empty (and the test failed)
// when it cannot be made.
KernelHandle MakeStandardUserToken();

// Whether the calling thread's token (its impersonation token, else the process's) is a member
// of Administrators.
bool TokenIsAdministrator();

// Runs the calling thread as a standard user for the object's lifetime, by impersonating such a
// token; the thread's own rights are back afterwards, also when the test failed.
class ScopedStandardUser {
 public:
  ScopedStandardUser();
  ~ScopedStandardUser();
  ScopedStandardUser(const ScopedStandardUser&) = delete;
  ScopedStandardUser& operator=(const ScopedStandardUser&) = delete;

  bool Active() const { return active_; }

 private:
  bool active_ = false;
};

}  // namespace testing_support
