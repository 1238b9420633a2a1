#!/usr/bin/env bash
# Ends the Wine server of a prefix and every process of that prefix, also those a crashed server
# left waiting, and unmounts the tmpfs drives the tests mounted; waits until all are gone. Fails
# with one line when something could not be ended. Nothing to do for a build folder that has no
# prefix environment yet.
# Prints one line saying what it ended, when there was anything.
#   usage: stop-server.sh <folder of wine-env.sh>
set -u
[ -f "$1/wine-env.sh" ] || exit 0
source "$1/wine-env.sh"
source "$(dirname "${BASH_SOURCE[0]}")/prefix-processes.sh"
# Says what it ended, in one line, when there was anything.
ended=$(prefix_end) && { [ -z "$ended" ] || echo "$ended"; exit 0; }
echo "stop-server.sh: ${ended:+$ended; }still running or mounted:" \
  $(prefix_processes) $(prefix_mounts) >&2
exit 1
