// Whether anybody can see what the setup program shows.
#pragma once

#include <windows.h>

// What decides it, as the process finds it at start-up.
struct VisibilityFacts {
  DWORD osMajorVersion;  // as the system records it (5 for Windows XP, 6 for Vista to 8.1...)
  bool sessionKnown;     // whether the process's session could be found
  DWORD sessionId;
  bool stationFlagsKnown;  // whether the window station's flags could be read
  bool stationVisible;     // WSF_VISIBLE
};

// Nobody sees the process in a window station that is not interactive (WSF_VISIBLE clear), as
// a service's is, nor, from Windows Vista on, in session 0, where services run and no user has a
// desktop, whatever its station's flags say. (Before Vista session 0 is the console's, where the
// user works.) Deployment tools run installs as SYSTEM there: a window or message box is never
// seen, and a box waits for an answer for ever. Flags that cannot be read, and a session that
// cannot be found, count as seen.
bool AnybodyCanSee(const VisibilityFacts& facts);

// The same for this process: its own session (ProcessIdToSessionId), its window station's flags
// and the system's major version.
bool AnybodyCanSee();
