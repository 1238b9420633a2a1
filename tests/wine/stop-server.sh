#!/usr/bin/env bash
# Ends the Wine server of a prefix and with it every Wine process of that prefix, and waits until
# the server has gone. Nothing to do for a build folder that has no prefix environment yet.
#   usage: stop-server.sh <folder of wine-env.sh>
set -u
[ -f "$1/wine-env.sh" ] || exit 0
source "$1/wine-env.sh"
"$QUORVELLA_WINESERVER" -k >/dev/null 2>&1 </dev/null
"$QUORVELLA_WINESERVER" -w >/dev/null 2>&1 </dev/null
exit 0
