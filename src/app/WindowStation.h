// Whether anybody can see what the setup program shows.
#pragma once

// True unless the process runs in a window station that is not interactive (WSF_VISIBLE clear),
// as a service's station in session 0 is, where deployment tools run installs as SYSTEM: a window
// or message box there is never seen, and a box waits for an answer for ever. A station whose
// flags cannot be read counts as interactive.
bool IsInteractiveWindowStation();
