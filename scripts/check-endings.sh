#!/usr/bin/env bash
# Checks that scripts/test.sh and scripts/demo.sh leave no process behind however they end, and
# that a run whose display is gone stops at once with one line naming the display's log. In a
# build folder that scripts/test.sh has built (CI runs it after the tests), it runs them on a few
# long tests and ends them part-way:
#   - TERM to the run's process group (a CI time-out), INT to it (Ctrl-C), TERM to the script
#     alone, each once the tests' Wine processes run;
#   - the run's X server killed during the tests;
#   - an X server that cannot start;
#   - a run that passes;
#   - the demo, ended by TERM to its process group while setup runs.
# After each, no process may be left whose environment or command line names the build folder
# (the Wine server and the Wine processes of its prefixes have WINEPREFIX there, the X server
# its cookie file).
#   usage: scripts/check-endings.sh [build folder]    (default: build)
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-"$here/build"}")
[ -f "$build/CMakeCache.txt" ] || { echo "no build in $build: run scripts/test.sh $build first" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvella-check-endings.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Tests that keep Wine busy for a minute or more, so that each ending falls inside them.
long_tests='^(InterruptedRunTest|ManyFilesInstallTest)\.'
passed=0
failed=0

# "pid parent" of every process, from /proc (a minimal Debian has no ps).
parents() {
  awk '/^PPid:/ { pid = FILENAME; gsub(/[^0-9]/, "", pid); print pid, $2; nextfile }' \
    /proc/[0-9]*/status 2>/dev/null
}

# This script and the processes it runs, which name the build folder too.
own_processes() {
  parents | awk -v top="$$" '
    { parent[$1] = $2 }
    END { for (pid in parent) { p = pid; while (p > 1 && p != top) p = parent[p]; if (p == top) print pid } }'
}

# "pid command line" of each process whose environment or command line names the build folder.
build_processes() {
  local file pid
  # grep fails on the files of processes that ended meanwhile: its status says nothing here.
  { grep -l -a -F "$build/" /proc/[0-9]*/environ /proc/[0-9]*/cmdline 2>/dev/null || true; } |
    sed 's|^/proc/\([0-9]*\)/.*|\1|' | sort -u -n | while read -r pid; do
      echo "$pid $(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline")"
    done
}

# The same, less this script and what it runs.
leftovers() {
  local own
  own=" $(own_processes | tr '\n' ' ') "
  build_processes | while read -r pid line; do
    case "$own" in *" $pid "*) ;; *) echo "$pid $line" ;; esac
  done
}

# Waits up to $2 seconds for the process $1, a child of this script, to end; sets `status`.
wait_for() {
  local waited
  for waited in $(seq $(($2 * 10))); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$1" 2>/dev/null; then
    kill -KILL -- "-$1" 2>/dev/null
    wait "$1" 2>/dev/null
    status="none (still running after $2 s)"
    return
  fi
  wait "$1"
  status=$?
}

# Waits up to 120 s until a process of the build whose command line holds $1 runs.
wait_for_process() {
  local waited
  for waited in $(seq 600); do
    # Not grep -q: build_processes would end on a closed pipe and fail the pipeline.
    build_processes | grep -F -- "$1" >/dev/null && return 0
    sleep 0.2
  done
  return 1
}

report() {  # <what> <problem or "">
  if [ -z "$2" ]; then
    echo "ok: $1"
    passed=$((passed + 1))
  else
    echo "FAILED: $1: $2"
    failed=$((failed + 1))
  fi
}

# Nothing of the build left, within 5 s of the script's end (processes just signalled vanish).
check_nothing_left() {
  local left waited
  for waited in $(seq 50); do
    left=$(leftovers)
    [ -z "$left" ] && return 0
    sleep 0.1
  done
  echo "left running: $(echo "$left" | head -5 | tr '\n' ';')"
  return 1
}

# run_case <what> <expected status> <ending> <script and arguments...>
#   ending: none, or "<signal> group|script|display"
run_case() {
  local what=$1 expected=$2 ending=$3
  shift 3
  local log="$work/$(echo "$what" | tr -c 'a-zA-Z0-9' '-').log" problem=""
  # A session of its own, whose process group can be signalled as a CI runner or a terminal
  # does. A command started in the background ignores INT, and a script cannot trap a signal it
  # started with ignored: env gives INT its default action again, as in a terminal.
  setsid env --default-signal=INT "$@" >"$log" 2>&1 </dev/null &
  local run=$!
  if [ "$ending" != none ]; then
    local signal=${ending% *} target=${ending#* }
    if ! wait_for_process "run-in-wine.sh $build/wine"; then
      problem="the tests did not start"
    else
      sleep 3  # the tests' Wine processes and the prefix's services are up
      local targets
      case $target in
        group) targets="-$run" ;;
        script) targets=$run ;;
        display) targets=$(build_processes |
                   awk -v auth="-auth $build/xvfb.auth" '$2 == "Xvfb" && index($0, auth) { print $1 }') ;;
      esac
      # shellcheck disable=SC2086
      [ -n "$targets" ] && kill "-$signal" -- $targets ||
        problem="nothing to send $signal to ($target): the run ended before ($(tail -1 "$log"))"
    fi
  fi
  status=
  wait_for "$run" 60
  [ -n "$problem" ] || [ "$status" = "$expected" ] ||
    problem="exit status $status, not $expected ($(tail -1 "$log"))"
  if [ -z "$problem" ]; then
    problem=$(check_nothing_left) || true
  fi
  report "$what" "$problem"
  [ -z "$problem" ] || sed 's/^/    /' "$log" | tail -15
  CASE_LOG=$log
}

test_sh=(bash "$here/scripts/test.sh" "$build")

run_case "test run ended by TERM to its process group" 143 "TERM group" "${test_sh[@]}" -R "$long_tests"
grep -q "ended by TERM" "$CASE_LOG" || report "the TERM ending says so" "no such line in its output"
run_case "test run ended by INT to its process group (Ctrl-C)" 130 "INT group" "${test_sh[@]}" -R "$long_tests"
run_case "test run ended by TERM to the script alone" 143 "TERM script" "${test_sh[@]}" -R "$long_tests"

start=$(date +%s)
run_case "test run whose X server is killed during the tests" 1 "KILL display" "${test_sh[@]}" -R "$long_tests"
line=$(tail -1 "$CASE_LOG")
case "$line" in
  "test.sh: the virtual display :"*" ended (status "*") while ctest ran: see $build/xvfb.log") report "it stops at once with one line naming the log" "" ;;
  *) report "it stops at once with one line naming the log" "last line: $line" ;;
esac
[ $(($(date +%s) - start)) -lt 30 ] ||
  report "it stops within 30 s of the kill" "it took $(($(date +%s) - start)) s"

# An X server that ends at once, as one that cannot listen or lacks a library would.
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "Xvfb stand-in: cannot start" >&2\nexit 1\n' >"$work/bin/Xvfb"
chmod +x "$work/bin/Xvfb"
run_case "test run whose X server cannot start" 1 none env PATH="$work/bin:$PATH" "${test_sh[@]}" -R '^x_display$'
line=$(tail -1 "$CASE_LOG")
[ "$line" = "test.sh: the virtual display did not start (Xvfb ended): see $build/xvfb.log" ] ||
  report "it says so in one line naming the log" "last line: $line"

run_case "test run that passes" 0 none "${test_sh[@]}" -R '^(x_display|wine_prefix_isolated)$'

# The demo, ended once its first setup run has started.
demo_log="$work/demo.log"
setsid env --default-signal=INT bash "$here/scripts/demo.sh" "$build" >"$demo_log" 2>&1 </dev/null &
demo=$!
if wait_for_process "QuorvellaSetup.exe"; then
  kill -TERM -- "-$demo"
  status=
  wait_for "$demo" 60
  problem=""
  [ "$status" = 143 ] || problem="exit status $status, not 143"
  [ -n "$problem" ] || problem=$(check_nothing_left) || true
  report "demo ended by TERM to its process group while setup runs" "$problem"
else
  wait "$demo"
  report "demo ended by TERM to its process group while setup runs" "setup never ran: $(tail -1 "$demo_log")"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
