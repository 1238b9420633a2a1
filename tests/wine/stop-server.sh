#!/usr/bin/env bash
# Ends the test suite's Wine server and every Wine process of its prefix.
set -u
source "$1/wine-env.sh"
"$QUORVELLA_WINESERVER" -k >/dev/null 2>&1 </dev/null
exit 0
