#!/usr/bin/env bash
# Runs a Windows program of the build in the test suite's Wine prefix and passes its output on
# as it comes. The output goes to a file that a reader follows: Wine's background processes may
# inherit a pipe and keep it open for ever, and a test that CTest ends at its timeout shows what
# it printed until then. It fails with one line when the prefix's Wine server is gone (crashed)
# before or while the program runs, instead of starting a second server or waiting for ever.
#   usage: run-in-wine.sh <folder of wine-env.sh> <program.exe> [arguments...]
set -u
source "$1/wine-env.sh"
source "$(dirname "${BASH_SOURCE[0]}")/prefix-processes.sh"
shift
say() { echo "run-in-wine.sh: $*"; }
if gone=$(prefix_server_gone); then
  say "$(prefix_server_gone_line "$gone"); $1 not started, so that no second server starts"
  exit 1
fi
log=$(mktemp "$prefix_logs/run.XXXXXX")
"$QUORVELLA_WINE" "$@" >"$log" 2>&1 </dev/null &
program=$!
tail -n +1 -s 0.2 -f --pid="$program" "$log" &
reader=$!
# Ended from outside (Ctrl-C, TERM): the program goes too, and the test fails, whatever Wine
# made of the signal.
stop() {
  kill -KILL "$program" 2>/dev/null
  wait "$reader" 2>/dev/null
  say "ended by $1 while $2 ran"
  rm -f "$log"
  exit "$3"
}
trap 'stop INT "$1" 130' INT
trap 'stop TERM "$1" 143' TERM
trap 'stop HUP "$1" 129' HUP
while kill -0 "$program" 2>/dev/null; do
  if gone=$(prefix_server_gone); then
    kill -KILL "$program" 2>/dev/null
    wait "$reader" 2>/dev/null
    say "$(prefix_server_gone_line "$gone"); $1 ended"
    rm -f "$log"
    exit 1
  fi
  sleep 0.1
done
status=0
wait "$program" || status=$?
wait "$reader" 2>/dev/null
rm -f "$log"
exit $status
