#!/usr/bin/env bash
# Opens the setup window on your own display, to try it by hand: builds the setup program when
# needed and starts it under Wine in the demo's Wine prefix (<build>/demo/prefix, Windows 10
# simulated), in the demo distribution folder C:\QuorvellaDemo, which it makes when there is
# none. What the window installs stays inside the prefix. Setup's options are passed on.
#   usage: scripts/window.sh [build folder] [setup options...]    (default folder: build)
# Needs an X display: DISPLAY (and XAUTHORITY, or the cookie in ~/.Xauthority) of your session.
# Wine's output goes to <build>/demo/logs/window.log.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  build=$1
  shift
fi
# Wine needs an absolute prefix path.
build=$(realpath -m "$build")
source "$here/scripts/session.sh"
[ -n "${DISPLAY:-}" ] || {
  session_say "no display: DISPLAY is not set. Run it in your desktop session (or over ssh -X), or save a picture of the window with scripts/window-screenshot.sh"
  exit 1
}
# The prefix's environment moves HOME into the build folder: the display's cookie stays the
# user's own.
export XAUTHORITY="${XAUTHORITY:-$HOME/.Xauthority}"
session_own_folders "$build" "$build/demo/prefix"

"$here/scripts/install-deps.sh" build wine
[ -f "$build/CMakeCache.txt" ] ||
  cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build" -j"$(nproc)" --target QuorvellaSetup stub_chrome stub_uninstall >/dev/null

timeout 20 xdpyinfo >/dev/null 2>&1 || {
  session_say "the display $DISPLAY does not answer, or does not let this user in (XAUTHORITY=$XAUTHORITY)"
  exit 1
}

# The demo's prefix, isolated from the host like the tests' one.
export QUORVELLA_WINE_ROOT_OVERRIDE="$build/demo"
session_wine_prefix "$build/wine"
bash "$here/tests/wine/setup-prefix.sh" "$build/wine" >/dev/null
source "$build/wine/wine-env.sh"
log="$QUORVELLA_WINE_ROOT/logs/window.log"
dist="$WINEPREFIX/drive_c/QuorvellaDemo"
[ -d "$dist/Quorvella" ] || bash "$here/scripts/demo-distribution.sh" "$build" "$dist"
"$QUORVELLA_WINE" reg add 'HKCU\Software\Wine\AppDefaults\QuorvellaSetup.exe' /v Version /d win10 /f \
  >"$log" 2>&1 </dev/null

run_setup() { cd "$dist" && "$QUORVELLA_WINE" 'T:\QuorvellaSetup.exe' "$@" >>"$log" 2>&1 </dev/null; }
echo "Opening the setup window on $DISPLAY: QuorvellaSetup.exe $* (in C:\\QuorvellaDemo)"
echo "Wine prefix: $WINEPREFIX (drive C: is $WINEPREFIX/drive_c); Wine's output: $log"
status=0
session_run run_setup "$@" || status=$?
echo "setup exited with $status (0: the window was closed)"
