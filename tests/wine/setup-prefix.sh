#!/usr/bin/env bash
# Ends what an earlier run of this build left of the prefix (processes, a server, tmpfs drives),
# creates the test suite's Wine prefix once, cuts every link from it to the host's file system,
# and starts a persistent Wine server for the suite, whose output goes to logs/wineserver.log.
#   usage: setup-prefix.sh <folder of wine-env.sh>
set -euo pipefail
source "$1/wine-env.sh"
source "$(dirname "${BASH_SOURCE[0]}")/prefix-processes.sh"

mkdir -p "$HOME" "$prefix_logs"
# An earlier run that was killed, or whose server crashed, can leave Wine processes of the
# prefix with parent 1 and a second server; `wineserver -p` below fails while one runs.
if ended=$(prefix_end); then
  [ -z "$ended" ] || echo "setup-prefix.sh: left by an earlier run: $ended"
else
  echo "setup-prefix.sh: cannot end what an earlier run left: $ended" \
    $(prefix_processes) $(prefix_mounts) >&2
  exit 1
fi
# The record of an earlier server that crashed: this run starts its own.
rm -f "$prefix_server_pid"
# The output of test programs that an earlier run ended part-way; the earlier server's log is
# kept once.
rm -f "$prefix_logs"/run.*
[ ! -s "$prefix_server_log" ] || mv -f "$prefix_server_log" "$prefix_logs/wineserver.previous.log"
[ ! -f "$prefix_logs/wineserver.core" ] || mv -f "$prefix_logs/wineserver.core" "$prefix_logs/wineserver.previous.core"
ready="$WINEPREFIX/.quorvella-ready"

isolate_prefix() {
  # Drive Z: maps the host's "/" in a new prefix: remove it and every other drive that leads
  # outside the prefix, then map only the build's program folder (T:) and a second drive (D:).
  local link
  for link in "$WINEPREFIX"/dosdevices/*; do
    case "$(basename "$link")" in
      c:) ;;
      *) [ -L "$link" ] && rm -f "$link" ;;
    esac
  done
  ln -sfn "$QUORVELLA_BIN_DIR" "$WINEPREFIX/dosdevices/t:"
  mkdir -p "$WINEPREFIX/drive_d"
  ln -sfn ../drive_d "$WINEPREFIX/dosdevices/d:"
  # The profile's Desktop, Documents, Templates and the rest link to $HOME: make them plain
  # folders.
  find "$WINEPREFIX/drive_c/users" -type l -print0 | while IFS= read -r -d '' link; do
    rm -f "$link"
    mkdir -p "$link"
  done
}

if [ ! -f "$ready" ]; then
  rm -rf "$WINEPREFIX"
  "$QUORVELLA_WINE" wineboot -i >"$QUORVELLA_WINE_ROOT/logs/wineboot.log" 2>&1 </dev/null
  "$QUORVELLA_WINESERVER" -w
  isolate_prefix
  # Without a window manager, Wine's managed windows take seconds to hide or close.
  "$QUORVELLA_WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
    >>"$QUORVELLA_WINE_ROOT/logs/wineboot.log" 2>&1 </dev/null
  "$QUORVELLA_WINESERVER" -w
  touch "$ready"
fi
isolate_prefix

# A persistent server keeps every later Wine process start fast. Its standard error stays in the
# log, and it may dump core, should it crash: into its own folder (named in the log and in
# wineserver.dir), as the kernel's core_pattern allows; the line that tells of a crash moves a
# core found there into the logs.
ulimit -S -c "$(ulimit -H -c)" 2>/dev/null || true
{
  echo "# $(date '+%F %T') the persistent server of $WINEPREFIX, core dumps up to $(ulimit -c) blocks"
} >"$prefix_server_log"
"$QUORVELLA_WINESERVER" -p >/dev/null 2>>"$prefix_server_log" </dev/null
server=
for waited in $(seq 50); do
  for pid in $(prefix_processes); do
    case "$(readlink "/proc/$pid/exe" 2>/dev/null)" in */wineserver*) server=$pid ;; esac
  done
  [ -z "$server" ] || break
  sleep 0.1
done
[ -n "$server" ] || { echo "setup-prefix.sh: the Wine server did not start: see $prefix_server_log" >&2; exit 1; }
echo "$server" >"$prefix_server_pid"
readlink "/proc/$server/cwd" >"$prefix_server_dir" 2>/dev/null || true
echo "# pid $server, in $(cat "$prefix_server_dir")" >>"$prefix_server_log"
# One process started and ended here brings up the prefix's background services before the
# tests start many processes at once.
"$QUORVELLA_WINE" reg query 'HKCU\Software\Wine\X11 Driver' >/dev/null 2>&1 </dev/null || true
echo "Wine prefix ready: $WINEPREFIX"
