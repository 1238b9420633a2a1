#!/usr/bin/env bash
# Runs a Windows program of the build in the test suite's Wine prefix. Its output goes to a file
# first: Wine's background processes may inherit a pipe and keep it open for ever.
#   usage: run-in-wine.sh <folder of wine-env.sh> <program.exe> [arguments...]
set -u
source "$1/wine-env.sh"
shift
log=$(mktemp "$QUORVELLA_WINE_ROOT/logs/run.XXXXXX")
"$QUORVELLA_WINE" "$@" >"$log" 2>&1 </dev/null
status=$?
cat "$log"
rm -f "$log"
exit $status
