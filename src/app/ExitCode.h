// Process exit codes of the setup program. The values are part of its command-line interface:
// deployment scripts test them, so they are never renumbered.
#pragma once

enum ExitCode : int {
  // The setup window closed (after an install, Cancel or the close box), or start-up failed:
  // no usable folder for unattended mode, no memory, no window.
  kExitInteractiveOrStartupFailure = 0,
  // An unattended install ran and succeeded.
  kExitUnattendedSucceeded = 1,
  // An unattended install ran and failed (its message box said why).
  kExitUnattendedFailed = 2,
};
