#!/usr/bin/env bash
# The main job, end to end: builds the setup program, then installs the browser from a demo
# distribution folder into a Wine prefix of its own (unattended, as a deployment script would)
# and shows what was installed: the folder, the registration, the shortcuts and the font. Then
# it shows an unattended run that fails (a refused folder), started as a deployment service
# starts it, with no visible desktop: its exit code and its log.
#   usage: scripts/demo.sh [build folder]    (default: build)
# Its Wine prefix is <build>/demo/prefix (drive C: is <build>/demo/prefix/drive_c), its logs are
# in <build>/demo/logs/.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# Wine needs an absolute prefix path.
build=$(realpath -m "${1:-"$here/build"}")
source "$here/scripts/session.sh"
session_own_folders "$build" "$build/demo/prefix"

"$here/scripts/install-deps.sh" build wine
cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build" -j"$(nproc)" --target QuorvellaSetup stub_chrome stub_uninstall >/dev/null

# A prefix of its own, isolated from the host like the tests' one.
export QUORVELLA_WINE_ROOT_OVERRIDE="$build/demo"
session_wine_prefix "$build/wine"
bash "$here/tests/wine/setup-prefix.sh" "$build/wine" >/dev/null
source "$build/wine/wine-env.sh"
wine() { (cd "$WINEPREFIX/drive_c" && "$QUORVELLA_WINE" "$@" >"$QUORVELLA_WINE_ROOT/logs/wine.log" 2>&1 </dev/null); }
# Setup's run in the distribution folder; its output goes to logs/setup.log.
run_setup() { cd "$dist" && "$@" >"$QUORVELLA_WINE_ROOT/logs/setup.log" 2>&1 </dev/null; }
echo "Wine prefix: $WINEPREFIX (drive C: is $WINEPREFIX/drive_c); logs: $QUORVELLA_WINE_ROOT/logs/"

# The demo distribution folder: C:\QuorvellaDemo with the payload folder and the font beside it.
drive_c="$WINEPREFIX/drive_c"
dist="$drive_c/QuorvellaDemo"
rm -rf "$drive_c/Apps/Quorvella"
bash "$here/scripts/demo-distribution.sh" "$build" "$dist"

# Message boxes need a display, should the install report a failure.
session_display "$QUORVELLA_WINE_ROOT/logs/xvfb.log"
wine reg add 'HKCU\Software\Wine\AppDefaults\QuorvellaSetup.exe' /v Version /d win10 /f

arguments=(--silent '--path=C:\Apps\Quorvella' --shortcuts --install_emoji --stillwren)
echo
echo "== QuorvellaSetup.exe ${arguments[*]}   (in C:\\QuorvellaDemo, Windows 10 simulated)"
status=0
session_run run_setup timeout 120 "$QUORVELLA_WINE" 'T:\QuorvellaSetup.exe' "${arguments[@]}" ||
  status=$?
case $status in
  1) echo "exit code 1: the install succeeded (setup's code for success)" ;;
  2) echo "exit code 2: the install failed"; exit 1 ;;
  124) echo "setup did not end: it is waiting at a message box"; exit 1 ;;
  *) echo "exit code $status"; exit 1 ;;
esac

echo
echo "== C:\\Apps\\Quorvella"
(cd "$drive_c/Apps/Quorvella" && find . -mindepth 1 | sort | sed 's|^\./|  |')

# Lists a key with its subkeys, or one value of it; says so when there is no such key or value,
# with why that is expected when a third argument says so.
show_key() {
  local query=(reg query "$1" /s)
  [ -z "${2:-}" ] || query=(reg query "$1" /v "$2")
  if wine "${query[@]}"; then
    sed -e 's/\r$//' -e '/^$/d' -e 's/^/  /' "$QUORVELLA_WINE_ROOT/logs/wine.log"
  else
    echo "  $1${2:+ /v $2}: not there${3:+, as expected: $3}"
  fi
}
echo
echo "== Registration"
show_key 'HKCR\QuorvellaHTM'
show_key 'HKCU\SOFTWARE\Clients\StartMenuInternet\Quorella'
show_key 'HKCU\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Quorvella'
show_key 'HKCU\SOFTWARE\RegisteredApplications' Quorella \
  "setup writes this value only into a RegisteredApplications key that already exists, and a new Wine prefix has none for the current user"

echo
echo "== Shortcuts"
find "$drive_c/users" -name 'Quorvella.lnk' | sed "s|^$drive_c/|  C:/|"
echo
echo "== Emoji font"
ls "$drive_c/windows/Fonts/NotoEmoji.ttf" | sed "s|^$drive_c/|  C:/|"
show_key 'HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Fonts' 'Segoe UI Emoji   (TrueType)'

# A failed unattended run, started as Intune or Configuration Manager start an install: by a
# service, in a window station that is not interactive, where no message box can be answered.
# NoDesktop.exe makes such a window station, runs the command line it is given there and exits
# with that program's exit code (124 when it has not ended within 30 seconds).
no_desktop="$QUORVELLA_WINE_ROOT/NoDesktop.exe"
# The C compiler of cmake/mingw-w64-x86_64.cmake.
x86_64-w64-mingw32-gcc-posix -municode -static -O2 -o "$no_desktop" -x c - <<'EOF_C'
#include <windows.h>

int wmain(void) {
  /* The command line after this program's own name, passed on unchanged. */
  wchar_t *line = GetCommandLineW();
  if (*line == L'"') {
    line = wcschr(line + 1, L'"');
    line = line ? line + 1 : L"";
  } else {
    while (*line && *line != L' ') ++line;
  }
  while (*line == L' ') ++line;

  HWINSTA own = GetProcessWindowStation();
  HWINSTA station = CreateWindowStationW(L"QuorvellaDemoService", 0, WINSTA_ALL_ACCESS, NULL);
  if (station == NULL || !SetProcessWindowStation(station)) return 125;
  HDESK desktop = CreateDesktopW(L"Default", NULL, NULL, 0, GENERIC_ALL, NULL);
  SetProcessWindowStation(own);
  if (desktop == NULL) return 125;

  STARTUPINFOW startup = {sizeof startup};
  startup.lpDesktop = L"QuorvellaDemoService\\Default";
  PROCESS_INFORMATION process;
  if (!CreateProcessW(NULL, line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) return 126;
  DWORD code = 124;
  if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
  } else {
    TerminateProcess(process.hProcess, 124);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseDesktop(desktop);
  CloseWindowStation(station);
  return (int)code;
}
EOF_C

log_file="$dist/refused.log"
rm -f "$log_file"
arguments=(--silent '--path=C:\Windows' '--log=C:\QuorvellaDemo\refused.log')
echo
echo "== QuorvellaSetup.exe ${arguments[*]}   (in C:\\QuorvellaDemo, no visible desktop)"
status=0
session_run run_setup "$QUORVELLA_WINE" "$no_desktop" 'T:\QuorvellaSetup.exe' "${arguments[@]}" ||
  status=$?
case $status in
  5) echo "exit code 5: the folder or the command line cannot be used (the refusal this run shows)" ;;
  124) echo "setup did not end: it is waiting at a message box nobody can see" ;;
  *) echo "exit code $status" ;;
esac
echo "-- C:\\QuorvellaDemo\\refused.log"
if [ -s "$log_file" ]; then
  sed -e 's/\r$//' -e 's/^/  /' "$log_file"
  echo "  (The version line: setup's manifest names no supported Windows version, and to such a"
  echo "  program Windows 8.1 and later report 6.2.9200 through GetVersionExW. The system's own"
  echo "  major version, 10 here, where Wine simulates Windows 10 for QuorvellaSetup.exe, is read"
  echo "  from the process environment block.)"
else
  echo "  (not written)"
fi
[ "$status" -eq 5 ] && [ -s "$log_file" ]
