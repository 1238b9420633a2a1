#!/usr/bin/env bash
# The main job, end to end: builds the setup program, then installs the browser from a demo
# distribution folder into a Wine prefix of its own (unattended, as a deployment script would)
# and shows what was installed: the folder, the registration, the shortcuts and the font.
#   usage: scripts/demo.sh [build folder]    (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build"}

"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build" -j"$(nproc)" --target QuorvellaSetup stub_chrome stub_uninstall >/dev/null

# A prefix of its own, isolated from the host like the tests' one.
export QUORVELLA_WINE_ROOT_OVERRIDE="$build/demo"
bash "$here/tests/wine/setup-prefix.sh" "$build/wine" >/dev/null
source "$build/wine/wine-env.sh"
wine() { (cd "$WINEPREFIX/drive_c" && "$QUORVELLA_WINE" "$@" >"$QUORVELLA_WINE_ROOT/logs/wine.log" 2>&1 </dev/null); }
trap '"$QUORVELLA_WINESERVER" -k >/dev/null 2>&1 || true; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true' EXIT

# The demo distribution folder: C:\QuorvellaDemo with the payload folder and the font beside it.
drive_c="$WINEPREFIX/drive_c"
dist="$drive_c/QuorvellaDemo"
rm -rf "$dist" "$drive_c/Apps/Quorvella"
mkdir -p "$dist/Quorvella/132.0.6834.226/Locales"
cp "$build/bin/stubs/chrome.exe" "$build/bin/stubs/uninstall.exe" "$dist/Quorvella/"
echo "resources" >"$dist/Quorvella/132.0.6834.226/resources.pak"
echo "en-US" >"$dist/Quorvella/132.0.6834.226/Locales/en-US.pak"
cp "$build/bin/fixtures/NotoEmoji.ttf" "$dist/NotoEmoji.ttf"

# Message boxes need a display, should the install report a failure.
display=99
while [ -e "/tmp/.X${display}-lock" ] || [ -e "/tmp/.X11-unix/X${display}" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$QUORVELLA_WINE_ROOT/logs/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=":$display"
wine reg add 'HKCU\Software\Wine\AppDefaults\QuorvellaSetup.exe' /v Version /d win10 /f

arguments=(--silent '--path=C:\Apps\Quorvella' --shortcuts --install_emoji --stillwren)
echo "== QuorvellaSetup.exe ${arguments[*]}   (in C:\\QuorvellaDemo, Windows 10 simulated)"
status=0
(cd "$dist" && timeout 120 "$QUORVELLA_WINE" 'T:\QuorvellaSetup.exe' "${arguments[@]}" \
  >"$QUORVELLA_WINE_ROOT/logs/setup.log" 2>&1 </dev/null) || status=$?
case $status in
  1) echo "exit code 1: the install succeeded" ;;
  2) echo "exit code 2: the install failed"; exit 1 ;;
  124) echo "setup did not end: it is waiting at a message box"; exit 1 ;;
  *) echo "exit code $status"; exit 1 ;;
esac

echo
echo "== C:\\Apps\\Quorvella"
(cd "$drive_c/Apps/Quorvella" && find . -mindepth 1 | sort | sed 's|^\./|  |')

query() {
  wine reg query "$1" /s || true
  sed -e 's/\r$//' -e '/^$/d' -e 's/^/  /' "$QUORVELLA_WINE_ROOT/logs/wine.log"
}
echo
echo "== Registration"
query 'HKCR\QuorvellaHTM'
query 'HKCU\SOFTWARE\Clients\StartMenuInternet\Quorella'
query 'HKCU\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Quorvella'
wine reg query 'HKCU\SOFTWARE\RegisteredApplications' /v Quorella || true
sed -e 's/\r$//' -e '/^$/d' -e 's/^/  /' "$QUORVELLA_WINE_ROOT/logs/wine.log"

echo
echo "== Shortcuts"
find "$drive_c/users" -name 'Quorvella.lnk' | sed "s|^$drive_c/|  C:/|"
echo
echo "== Emoji font"
ls "$drive_c/windows/Fonts/NotoEmoji.ttf" | sed "s|^$drive_c/|  C:/|"
wine reg query 'HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Fonts' /v 'Segoe UI Emoji   (TrueType)' || true
sed -e 's/\r$//' -e '/^$/d' -e 's/^/  /' "$QUORVELLA_WINE_ROOT/logs/wine.log"
