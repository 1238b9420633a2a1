#!/usr/bin/env bash
# Checks that scripts/test.sh and scripts/demo.sh leave nothing behind however they end, and
# that a run whose display or Wine server is gone stops at once with one line naming its log. In
# a build folder that scripts/test.sh has built (CI runs it after the tests), it runs them on a
# few long tests and ends them part-way:
#   - TERM to the run's process group (a CI time-out), INT to it (Ctrl-C), TERM to the script
#     alone, each once the tests' Wine processes run;
#   - TERM to the run's process group while a test has a tmpfs drive mounted (as root only);
#   - a test that CTest ends at its timeout (a stop time a few seconds into it);
#   - the prefix's Wine server killed by SIGSEGV during a test, as a crash;
#   - the run's X server killed during the tests;
#   - an X server that cannot start;
#   - a run that passes, after each of these, in the same prefix;
#   - stop-server.sh started with the prefix's environment, as a script's end starts it;
#   - the demo, ended by TERM to its process group while setup runs, then run to its end.
# Each case is judged once the run's ctest has stopped: then no process may be left whose
# environment (of any of its threads) or command line names the build folder (the Wine server
# and the Wine processes of its prefixes have WINEPREFIX there, the X server its cookie file),
# and no tmpfs drive may be mounted below it.
#   usage: scripts/check-endings.sh [build folder]    (default: build)
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-"$here/build"}")
[ -f "$build/CMakeCache.txt" ] || { echo "no build in $build: run scripts/test.sh $build first" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvella-check-endings.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Tests that keep Wine busy for a minute or more, so that each ending falls inside them.
long_tests='^(InterruptedRunTest|ManyFilesInstallTest)\.'
# Tests that mount tmpfs drives, and a few short ones.
tmpfs_tests='^FailedRunTest\.(ADriveTooSmall|ADriveOutOfInodes|AReadOnlyDrive)'
short_tests='^(wine_prefix_isolated|ScanArgumentsTest\.CommandLineTable|WideTextTest\..*)$'
passed=0
failed=0

# "pid parent" of every process, from /proc (a minimal Debian has no ps). The files go through
# cat, which reads on past those of processes that ended since the list was made: awk (mawk)
# stops at the first file it cannot open, and the rest of the table would be missing.
parents() {
  { cat /proc/[0-9]*/status 2>/dev/null || true; } | awk '$1 == "Pid:" { pid = $2 } $1 == "PPid:" { print pid, $2 }'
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
  { grep -l -a -F "$build/" /proc/[0-9]*/task/[0-9]*/environ /proc/[0-9]*/cmdline 2>/dev/null || true; } |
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

# Waits until a process of the build whose command line holds $1 runs: up to $2 seconds (120 by
# default).
wait_for_process() {
  local waited
  for waited in $(seq $((${2:-120} * 5))); do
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

# The tmpfs drives mounted below the build folder.
build_mounts() {
  awk -v top="$build/" 'index($5, top) == 1 { print $5 }' /proc/self/mountinfo
}

# Nothing of the build left once the run's ctest has stopped (up to 60 s after the script's
# end), and 5 s more for processes just signalled to vanish.
check_nothing_left() {
  local left waited
  for waited in $(seq 600); do
    leftovers | awk '$2 ~ /(^|\/)ctest$/' | grep -q . || break
    sleep 0.1
  done
  for waited in $(seq 50); do
    left=$(leftovers; build_mounts | sed 's/^/mounted /')
    [ -z "$left" ] && return 0
    sleep 0.1
  done
  echo "left running: $(echo "$left" | head -5 | tr '\n' ';')"
  return 1
}

# run_case <what> <expected status> <ending> <script and arguments...>
#   ending: none, or "<signal> group|script|display|server|mounted"; "mounted" sends the signal
#   to the group once a tmpfs drive is mounted below the build, "server" to the prefix's Wine
#   server. It waits for the run $case_wait seconds (60 by default) once the ending is sent.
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
      if [ "$target" = mounted ]; then
        local waited
        for waited in $(seq 1200); do
          [ -z "$(build_mounts)" ] || break
          sleep 0.1
        done
      else
        sleep 3  # the tests' Wine processes and the prefix's services are up
      fi
      local targets
      case $target in
        group|mounted) targets="-$run" ;;
        script) targets=$run ;;
        display) targets=$(build_processes |
                   awk -v auth="-auth $build/xvfb.auth" '$2 == "Xvfb" && index($0, auth) { print $1 }') ;;
        server) targets=$(cat "$build/wine/logs/wineserver.pid" 2>/dev/null) ;;
      esac
      # shellcheck disable=SC2086
      [ -n "$targets" ] && kill "-$signal" -- $targets ||
        problem="nothing to send $signal to ($target): the run ended before ($(tail -1 "$log"))"
    fi
  fi
  status=
  wait_for "$run" "${case_wait:-60}"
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

# A run of a few short tests in the same prefix, which must pass after each ending.
next_run_passes() {
  run_case "the next run passes (after: $1)" 0 none "${test_sh[@]}" -R "$short_tests"
}

run_case "test run ended by TERM to its process group" 143 "TERM group" "${test_sh[@]}" -R "$long_tests"
grep -q "ended by TERM" "$CASE_LOG" || report "the TERM ending says so" "no such line in its output"
run_case "test run ended by INT to its process group (Ctrl-C)" 130 "INT group" "${test_sh[@]}" -R "$long_tests"
run_case "test run ended by TERM to the script alone" 143 "TERM script" "${test_sh[@]}" -R "$long_tests"
next_run_passes "TERM and INT"

if [ "$(id -u)" -eq 0 ]; then
  run_case "test run ended by TERM while a test has a tmpfs drive mounted" 143 "TERM mounted" \
    "${test_sh[@]}" -R "$tmpfs_tests"
  next_run_passes "TERM with a drive mounted"
else
  echo "skipped: TERM while a tmpfs drive is mounted (mounting needs root; this runs as $(id -un))"
fi

# CTest ends a test at its timeout, or at a stop time, as here: 20 s into the run, a minute
# before the long tests end.
run_case "test run whose test is ended at its timeout" 1 none "${test_sh[@]}" -R "$long_tests" \
  --stop-time "$(date -d '+20 seconds' +%H:%M:%S)"
line=$(grep -F ' was ended at its timeout: its output until then is in ' "$CASE_LOG" | head -1)
[ -n "$line" ] || report "the timeout is said in one line" "no such line: $(tail -1 "$CASE_LOG")"
name=$(echo "$line" | sed -n 's/^test.sh: \([^ ]*\) was ended at its timeout.*/\1/p')
awk -v name="$name" '/^[0-9]+\/[0-9]+ Test: / { inside = ($3 == name) } inside && /^\[ RUN      \]/ { found = 1 }
     END { exit !found }' "$build/Testing/Temporary/LastTest.log" ||
  report "the timed-out test's own output is in LastTest.log" "no [ RUN ] line of ${name:-the test} there"
next_run_passes "a timeout"

start=$(date +%s)
run_case "test run whose Wine server crashes (SIGSEGV) during a test" 1 "SEGV server" \
  "${test_sh[@]}" -R "$long_tests"
line=$(tail -1 "$CASE_LOG")
case "$line" in
  "test.sh: the Wine server of $build/wine/prefix (pid "*") ended by itself while ctest ran"*": see $build/wine/logs/wineserver.log"*)
    report "it stops at once with one line naming the server's log" "" ;;
  *) report "it stops at once with one line naming the server's log" "last line: $line" ;;
esac
[ $(($(date +%s) - start)) -lt 60 ] ||
  report "it stops within 60 s of the start" "it took $(($(date +%s) - start)) s"
next_run_passes "a crashed server"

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

# stop-server.sh started by a script that exported the prefix's environment, as the end of the
# demo is: it ends a process of the prefix that the Wine server does not know (one that was
# starting while the server was asked to end, say), and takes none of the subshells that carry
# that environment from its caller for one of the prefix.
problem=$(
  source "$build/wine/wine-env.sh"
  sleep 600 </dev/null >/dev/null 2>&1 &
  stand_in=$!
  ended=$(timeout 60 bash "$here/tests/wine/stop-server.sh" "$build/wine" 2>&1)
  status=$?
  if kill -0 "$stand_in" 2>/dev/null; then
    kill -KILL "$stand_in"
    echo "the process of the prefix is still running"
  elif [ "$status" -ne 0 ] || [ "$ended" != "ended 1 process(es) of $WINEPREFIX" ]; then
    echo "exit status $status, output: $ended"
  fi
)
report "stop-server.sh with the prefix's environment ends a process the server does not know" "$problem"

# The demo, ended once its first setup run has started. In a fresh clone the demo first makes its
# Wine prefix, which on a machine whose cores are all busy takes minutes.
demo_log="$work/demo.log"
setsid env --default-signal=INT bash "$here/scripts/demo.sh" "$build" >"$demo_log" 2>&1 </dev/null &
demo=$!
if wait_for_process "QuorvellaSetup.exe" 900; then
  kill -TERM -- "-$demo"
  status=
  wait_for "$demo" 60
  problem=""
  [ "$status" = 143 ] || problem="exit status $status, not 143"
  [ -n "$problem" ] || problem=$(check_nothing_left) || true
  report "demo ended by TERM to its process group while setup runs" "$problem"
  [ -z "$problem" ] || sed 's/^/    /' "$demo_log" | tail -15
else
  wait "$demo"
  report "demo ended by TERM to its process group while setup runs" "setup never ran: $(tail -1 "$demo_log")"
fi

# The demo run to its end, after that ending, in the same prefix: it succeeds, says so, and
# leaves nothing running.
case_wait=300 run_case "the demo, run to its end" 0 none bash "$here/scripts/demo.sh" "$build"
grep -q -x 'exit code 1: the install succeeded (setup.s code for success)' "$CASE_LOG" ||
  report "the demo says that the install succeeded" "no such line in its output"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
