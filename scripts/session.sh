# Sourced by the scripts that run Wine programs (test.sh, demo.sh, window-screenshot.sh,
# bench/run.sh). It gives them:
#   - a virtual display that is really theirs: Xvfb picks a display number nobody holds by
#     trying to listen on it (-displayfd), not by looking for lock files in /tmp, which another
#     user's server or a private /tmp hides; the display takes only clients that have its cookie;
#     it must answer before anything runs on it;
#   - commands watched while they run: when the display ends, or the Wine server of a prefix it
#     named ends by itself (crashes), the script stops at once with one line that names the
#     display's or the server's log;
#   - an end that stops what the script started, however it ends (success, failure, Ctrl-C, TERM
#     to the script or to its process group, HUP): the command running with every process it
#     started, every process of each Wine prefix it named (found by the prefix in their
#     environment, wherever they were started from), the tmpfs drives mounted for that prefix,
#     and the display.
# Functions:
#   session_own_folders <folder...>               stop unless each folder there is the user's
#   session_wine_prefix <folder of wine-env.sh>   end what an earlier run left of this prefix now,
#                                                 watch its server, and end all of it at the end
#   session_display <log file>     start the display, export DISPLAY and XAUTHORITY; its cookie
#                                  goes into <log file without .log>.auth
#   session_run <command...>       run the command, ended with the script or when the display or
#                                  the Wine server of a named prefix ends
# Messages go to standard error: run session_run's command with its redirections inside it (a
# function of the script), not on session_run.

session_name=${0##*/}
session_here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
session_prefixes=()
session_server_pids=()  # each prefix's wineserver.pid, as its wine-env.sh places it
session_xvfb=
session_display_log=
session_job=

session_say() { echo "$session_name: $*" >&2; }

# "pid parent" of every process, from /proc (a minimal Debian has no ps). The files go through
# cat, which reads on past those of processes that ended since the list was made: awk (mawk)
# stops at the first file it cannot open, and the rest of the table would be missing.
session_parents() {
  { cat /proc/[0-9]*/status 2>/dev/null || true; } | awk '$1 == "Pid:" { pid = $2 } $1 == "PPid:" { print pid, $2 }'
}

# The process `$1` and all its descendants, parents first.
session_tree() {
  session_parents | awk -v top="$1" '
    { parent[$1] = $2 }
    END {
      list[1] = top; count = 1
      for (i = 1; i <= count; i++)
        for (pid in parent) if (parent[pid] == list[i]) list[++count] = pid
      for (i = 1; i <= count; i++) print list[i]
    }'
}

session_end() {
  local status=$? prefix pids
  # Everything below is tried, whatever fails: a process may have ended already.
  set +e
  trap '' INT TERM HUP
  if [ -n "$session_job" ]; then
    # Every process of the command's tree, found before any of them ends and leaves its children
    # to init. Stopped first, so that none starts another (ctest its next test) after the tree
    # was read; then found again, and ended. Both readings are ended: a process stopped after
    # the first whose parent was already ending (ctest under a TERM to the whole group) is no
    # longer in the tree at the second, and would stay stopped for ever.
    local first
    first=$(session_tree "$session_job")
    # shellcheck disable=SC2086
    kill -STOP $first 2>/dev/null
    pids=$(session_tree "$session_job")
    # shellcheck disable=SC2086
    kill -STOP $pids 2>/dev/null
    # shellcheck disable=SC2086
    kill -KILL $first $pids 2>/dev/null
    wait "$session_job" 2>/dev/null
  fi
  for prefix in "${session_prefixes[@]}"; do
    # What cannot be ended is said; a run ended by a signal keeps its status.
    bash "$session_here/tests/wine/stop-server.sh" "$prefix" >/dev/null || [ "$status" -ne 0 ] || status=1
  done
  if [ -n "$session_xvfb" ]; then
    kill "$session_xvfb" 2>/dev/null
    wait "$session_xvfb" 2>/dev/null
  fi
  exit "$status"
}
session_signal() {
  session_say "ended by $1: stopping what it started"
  exit "$2"
}
trap session_end EXIT
trap 'session_signal INT 130' INT
trap 'session_signal TERM 143' TERM
trap 'session_signal HUP 129' HUP

# Ends what an earlier run left of the prefix (a run that was killed, or whose server crashed,
# leaves Wine processes with parent 1), and names the prefix for session_run and the end.
session_wine_prefix() {
  session_prefixes+=("$1")
  session_server_pids+=("$(
    [ -f "$1/wine-env.sh" ] && source "$1/wine-env.sh" && echo "$QUORVELLA_WINE_ROOT/logs/wineserver.pid" ||
      echo "$1/logs/wineserver.pid")")
  local ended
  ended=$(bash "$session_here/tests/wine/stop-server.sh" "$1" 2>&1) || { session_say "$ended"; exit 1; }
  [ -z "$ended" ] || session_say "left by an earlier run: $ended"
  # An earlier run whose server crashed leaves its pid file for its own watch; this run's
  # server is not started yet.
  rm -f "${session_server_pids[-1]}"
}

# Succeeds, with one line, when the server recorded in the pid file $1 is gone.
session_server_gone() {
  local pid
  read -r pid 2>/dev/null <"$1" || return 1
  [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null || return 1
  session_say "$(bash "$session_here/tests/wine/server-gone.sh" "$(dirname "$1")" "$pid" "$2")"
}

# Stops with one line when a folder that exists belongs to another user: Wine takes only a
# prefix of the user's own, and the build writes into the build folder.
session_own_folders() {
  local folder
  for folder in "$@"; do
    [ ! -e "$folder" ] || [ -O "$folder" ] ||
      { session_say "$folder belongs to $(stat -c %U "$folder"): give a build folder of your own"; exit 1; }
  done
}

session_display() {
  session_display_log=$1
  local auth="${1%.log}.auth" number="${1%.log}.number" waited display=
  mkdir -p "$(dirname "$1")"
  rm -f "$auth" "$number"
  # One cookie for any display number (family "wild", no number): the number is known only once
  # the server runs.
  local cookie
  cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  (umask 077 && : >"$auth" && echo "ffff 0000  0000  0012 4d49542d4d414749432d434f4f4b49452d31 0010 $cookie" |
    xauth -q -f "$auth" nmerge -) || { session_say "cannot write the display's cookie to $auth"; exit 1; }
  # The display is not a process of any prefix, whatever this script exported.
  env -u WINEPREFIX Xvfb -auth "$auth" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
    3>"$number" >"$1" 2>&1 </dev/null &
  session_xvfb=$!
  # The server writes its display number and a newline once it takes connections; read fails
  # until the line is whole.
  for waited in $(seq 200); do
    read -r display <"$number" 2>/dev/null && break
    display=
    kill -0 "$session_xvfb" 2>/dev/null || break
    sleep 0.05
  done
  if [ -z "$display" ]; then
    session_say "the virtual display did not start (Xvfb $(kill -0 "$session_xvfb" 2>/dev/null &&
      echo "gave no display number in $((waited / 20)) s" || echo ended)): see $1"
    exit 1
  fi
  export DISPLAY=":$display" XAUTHORITY="$auth"
  if ! timeout 20 xdpyinfo >/dev/null 2>>"$1"; then
    session_say "the virtual display $DISPLAY does not answer: see $1"
    exit 1
  fi
}

# Stops the script with one line when the display or the Wine server of a named prefix is gone.
session_watch() {
  if [ -n "$session_xvfb" ] && ! kill -0 "$session_xvfb" 2>/dev/null; then
    local ended=0
    wait "$session_xvfb" || ended=$?
    session_xvfb=
    session_say "the virtual display $DISPLAY ended (status $ended) while $1 ran: see $session_display_log"
    exit 1
  fi
  local pid_file
  for pid_file in "${session_server_pids[@]}"; do
    ! session_server_gone "$pid_file" "$1" || exit 1
  done
}

session_run() {
  "$@" &
  session_job=$!
  while kill -0 "$session_job" 2>/dev/null; do
    session_watch "$1"
    sleep 0.2
  done
  local status=0
  wait "$session_job" || status=$?
  session_job=
  # Once more after the command: when the display or the server went, the tests that were left
  # fail at once (run-in-wine.sh starts nothing without the server), and the command may end
  # before the loop above looks again. Its failure is then the display's or the server's.
  session_watch "$1"
  return "$status"
}
