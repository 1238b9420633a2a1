#!/usr/bin/env bash
# Creates the test suite's Wine prefix once, cuts every link from it to the host's file system,
# and starts a persistent Wine server for the suite.
#   usage: setup-prefix.sh <folder of wine-env.sh>
set -euo pipefail
source "$1/wine-env.sh"

mkdir -p "$HOME" "$QUORVELLA_WINE_ROOT/logs"
# The output of test programs that an earlier run ended before run-in-wine.sh could pass it on.
rm -f "$QUORVELLA_WINE_ROOT"/logs/run.*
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

# A persistent server keeps every later Wine process start fast. One process started and ended
# here brings up the prefix's background services before the tests start many processes at once.
"$QUORVELLA_WINESERVER" -p >/dev/null 2>&1 </dev/null
"$QUORVELLA_WINE" reg query 'HKCU\Software\Wine\X11 Driver' >/dev/null 2>&1 </dev/null || true
echo "Wine prefix ready: $WINEPREFIX"
