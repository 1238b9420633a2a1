# Sourced after wine-env.sh by the scripts beside it and by scripts/session.sh: the processes,
# tmpfs drives and Wine server of one prefix ($WINEPREFIX, $QUORVELLA_WINE_ROOT).
#
# Wine programs double-fork to parent 1 in sessions of their own, so a walk of the process tree
# never finds them. Each of them has WINEPREFIX in its environment; a process whose main thread
# has ended has no readable /proc/PID/environ, but its threads' /proc/PID/task/*/environ are.
#
# The persistent server started by setup-prefix.sh writes its standard error (where it says it
# crashed) to $QUORVELLA_WINE_ROOT/logs/wineserver.log and its pid to wineserver.pid there. The
# pid file goes before the server is stopped on purpose: a pid file whose server is gone means
# the server ended by itself, as a crash does. Such a file stays when the prefix is ended (by
# the suite's last test, say), so that the script watching the run can still tell of the crash;
# the next run's start removes it.

prefix_logs="$QUORVELLA_WINE_ROOT/logs"
prefix_server_log="$prefix_logs/wineserver.log"
prefix_server_pid="$prefix_logs/wineserver.pid"
prefix_server_dir="$prefix_logs/wineserver.dir"

# The pids of every process of the prefix, less this shell, its ancestors and its descendants.
# A shell started with WINEPREFIX in its environment passes that environment to each of its
# subshells (a function's $(...) and pipelines), which are not the prefix's and must not be
# ended: stop-server.sh would otherwise kill the subshell doing the ending, and report its own
# subshells as left running.
prefix_processes() {
  local found
  # The commands of the search itself are started without WINEPREFIX. grep fails on the files of
  # processes that end meanwhile: its status says nothing.
  found=$(
    prefix=$WINEPREFIX
    export -n WINEPREFIX
    { grep -l -z -x -F "WINEPREFIX=$prefix" /proc/[0-9]*/task/[0-9]*/environ 2>/dev/null || true; } |
      sed 's|^/proc/\([0-9]*\)/.*|\1|' | sort -u -n
  )
  [ -n "$found" ] || return 0
  # The process table is read after the search, so that it holds every subshell that was there
  # for it; a process found that is no longer in it has ended. The files go through cat, which
  # reads on past those of processes that end meanwhile: awk (mawk) stops at the first file it
  # cannot open, without its END.
  { echo "$found" | sed 's/^/found /'; cat /proc/[0-9]*/status 2>/dev/null || true; } | awk -v self="$$" '
    $1 == "found" { found[$2] = 1 }
    $1 == "Pid:" { pid = $2 }
    $1 == "PPid:" { parent[pid] = $2 }
    END {
      for (p = self; (p in parent) && p > 1; p = parent[p]) ancestor[p] = 1
      mine[self] = 1
      for (pid in parent) {
        for (p = pid; !(p in mine) && !(p in ancestor) && (p in parent) && p > 1; p = parent[p]) ;
        if (p in mine) mine[pid] = 1
      }
      for (pid in found) if ((pid in parent) && !(pid in mine) && !(pid in ancestor)) print pid
    }' | sort -n
}

# The tmpfs drives the tests mounted under the prefix's mounts folder, deepest first.
prefix_mounts() {
  awk -v top="$QUORVELLA_WINE_ROOT/mounts/" 'index($5, top) == 1 { print $5 }' \
    /proc/self/mountinfo 2>/dev/null | sort -r
}

# The pid of the prefix's persistent server while it runs; fails when none was recorded.
prefix_server() {
  local pid
  read -r pid 2>/dev/null <"$prefix_server_pid" || return 1
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && echo "$pid"
}

# Succeeds, printing the recorded pid, when a server was recorded for this run and is gone.
prefix_server_gone() {
  local pid
  read -r pid 2>/dev/null <"$prefix_server_pid" || return 1
  [ -n "$pid" ] || return 1
  kill -0 "$pid" 2>/dev/null && return 1
  echo "$pid"
}

# One line for a server whose pid file holds $1 and that is gone, naming its log (and its core
# dump, moved there from the server's folder).
prefix_server_gone_line() {
  bash "$(dirname "${BASH_SOURCE[0]}")/server-gone.sh" "$prefix_logs" "$1"
}

# Ends every process of the prefix and unmounts its tmpfs drives; prints what it ended, one
# line, when there was anything. Asks the server first, then kills what is left (a server that
# crashed leaves its clients waiting for ever, and `wineserver -k` finds no server then).
prefix_end() {
  local pids mounts mount waited
  ! prefix_server >/dev/null || rm -f "$prefix_server_pid"
  pids=$(prefix_processes)
  if [ -n "$pids" ]; then
    timeout 10 "$QUORVELLA_WINESERVER" -k >/dev/null 2>&1 </dev/null
    for waited in $(seq 30); do
      [ -n "$(prefix_processes)" ] || break
      sleep 0.1
    done
    local left
    # Killed again until none is left: a process may start another while a kill goes out, and
    # one that is killed takes a moment to go on a busy machine (seconds for one that has just
    # copied hundreds of megabytes, as the benchmark's do).
    for waited in $(seq 300); do
      left=$(prefix_processes)
      [ -n "$left" ] || break
      # shellcheck disable=SC2086
      kill -KILL $left 2>/dev/null
      sleep 0.1
    done
  fi
  mounts=$(prefix_mounts)
  for mount in $mounts; do
    umount -l "$mount" 2>/dev/null
  done
  local count=0
  [ -z "$pids" ] || count=$(echo "$pids" | wc -l)
  if [ "$count" -gt 0 ] || [ -n "$mounts" ]; then
    echo "ended $count process(es) of $WINEPREFIX${mounts:+ and unmounted $(echo $mounts)}"
  fi
  [ -z "$(prefix_processes)" ] && [ -z "$(prefix_mounts)" ]
}
