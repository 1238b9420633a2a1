#include "app/WindowStation.h"

#include "common/WindowsVersion.h"

namespace {

// Windows Vista, the first to keep session 0 for services alone.
constexpr DWORD kFirstSystemWithServiceSession = 6;

}  // namespace

bool AnybodyCanSee(const VisibilityFacts& facts) {
  if (facts.stationFlagsKnown && !facts.stationVisible) return false;
  return !(facts.osMajorVersion >= kFirstSystemWithServiceSession && facts.sessionKnown &&
           facts.sessionId == 0);
}

bool AnybodyCanSee() {
  VisibilityFacts facts = {};
  facts.osMajorVersion = OsMajorVersion();
  facts.sessionKnown = ProcessIdToSessionId(GetCurrentProcessId(), &facts.sessionId) != FALSE;
  // The station handle belongs to the process and is not closed.
  HWINSTA station = GetProcessWindowStation();
  USEROBJECTFLAGS flags = {};
  DWORD needed = 0;
  facts.stationFlagsKnown =
      station != nullptr &&
      GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed) != FALSE;
  facts.stationVisible = (flags.dwFlags & WSF_VISIBLE) != 0;
  return AnybodyCanSee(facts);
}
