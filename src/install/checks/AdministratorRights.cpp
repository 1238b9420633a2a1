#include "install/checks/AdministratorRights.h"

#include <windows.h>

#include "common/Handles.h"

namespace {

bool IsAdministratorsMember() {
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof sid;
  if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size)) return false;
  BOOL member = FALSE;
  // A null token: the thread's impersonation token, or a copy of the process's.
  return CheckTokenMembership(nullptr, sid, &member) && member;
}

// Elevated, or a Windows that knows no elevation (GetTokenInformation refuses TokenElevation
// before Windows Vista).
bool ElevatedOrNoElevation() {
  KernelHandle token;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, token.Receive()) &&
      !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive())) {
    return false;
  }
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  if (!GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof elevation, &size)) {
    return GetLastError() == ERROR_INVALID_PARAMETER;
  }
  return elevation.TokenIsElevated != 0;
}

}  // namespace

bool HasAdministratorRights() { return IsAdministratorsMember() && ElevatedOrNoElevation(); }
