#!/usr/bin/env bash
# The install benchmark. Builds the setup program and the benchmark's programs, sets up a Wine
# prefix of the benchmark's own (<build>/bench-wine, with its server kept running), generates
# the payloads there once (about 330 MB, in the build folder) and prints:
#   - the unattended install (a) against the shell operations it must make (b) and a plain
#     CopyFileW copy (c), on a browser-like and a many-small-files payload: medians, min/max,
#     a/b, a/c and the install's fixed cost a-b;
#   - the time from process start until the setup window is visible;
#   - the stripped executable's size and its DLL imports;
#   - the install's peak working set next to an empty Win32 program's;
#   - the removal of earlier registrations and the existing-install lookup at 200 and 2,000
#     StartMenuInternet subkeys, and the install over an earlier install whose record names
#     1,000 and 10,000 top-level entries (its checks and finish steps, beside the deletes alone);
#   - a/b for payloads of 10 to 10,000 small files;
#   - the install's step times from its log, on the tiny and the browser-like payload;
#   - setup against an NSIS installer doing the same job (bench/QuorvellaPeer.nsi, built here
#     with makensis), copying the payload from beside it and, built once more per payload,
#     carrying it inside, on the browser-like and the tiny payload (part nsis), and copying it
#     on the many-small-files one (part nsis-many), with what each leaves compared.
# It prints figures only and never fails on a number.
#   usage: bench/run.sh [build folder] [rounds] [parts] [other setup program]
#     build folder  default: build-bench
#     rounds        timed rounds per payload after one warm-up (default 5)
#     parts         comma-separated subset of browser,many,fixed,window,memory,scale,files,
#                   steps,nsis,nsis-many (default: all)
#     other setup   another build's QuorvellaSetup.exe: each setup series is paired with the
#                   same series of that program, in the same rotating order (a', d')
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# Absolute: the display's cookie file is named by a path under it, which Wine's processes, each
# in a folder of its own, must still find.
build=$(realpath -m "${1:-"$here/build-bench"}")
rounds=${2:-5}
parts=${3:-}
other=${4:-}
source "$here/scripts/session.sh"

"$here/scripts/install-deps.sh" build wine bench
cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
  -DQUORVELLA_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target QuorvellaSetup stub_chrome stub_uninstall \
  bench_runner ShellCopyReference EmptyProgram >/dev/null

wine_root="$build/bench-wine"
session_wine_prefix "$wine_root"
bash "$here/tests/wine/setup-prefix.sh" "$wine_root" >/dev/null
# shellcheck source=/dev/null
source "$wine_root/wine-env.sh"

# The setup window needs a display; use a private one unless one is given.
[ -n "${DISPLAY:-}" ] || session_display "$wine_root/logs/xvfb.log"

exe="$build/bin/QuorvellaSetup.exe"
echo "setup executable: $(stat -c %s "$exe") bytes (stripped)"
echo "  imports: $("${OBJDUMP:-x86_64-w64-mingw32-objdump}" -p "$exe" |
  sed -n 's/^[[:space:]]*DLL Name: //p' | sort -f | tr '\n' ' ')"

wanted() { [ -z "$parts" ] || [[ ",$parts," == *",$1,"* ]]; }

# The NSIS peer for the parts nsis and nsis-many, into bin/bench/nsis, where bench_runner.exe
# looks: the installer that copies the payload from beside it, and for the browser-like and the
# tiny payload one that carries it inside, packed from the payload as bench_runner.exe generated
# it (it runs once first to do that), again whenever the script or the payload is newer than the
# installer. The many-small-files payload is not packed: makensis had not packed its 20,002
# files after 7 minutes, its time almost all in the kernel.
build_peers() {
  wanted nsis || wanted nsis-many || return 0
  local script="$here/bench/QuorvellaPeer.nsi" peers="$build/bin/bench/nsis" name dist packed
  local made="$wine_root/logs/makensis.txt" version
  # The version setup writes, from the one constant that holds it.
  version=$(sed -n 's/.*kProductVersion\[\] = L"\(.*\)";/\1/p' "$here/src/common/ProductVersion.h")
  [ -n "$version" ] ||
    { echo "bench/run.sh: no kProductVersion in src/common/ProductVersion.h" >&2; exit 1; }
  mkdir -p "$peers"
  makensis -V2 -DVERSION="$version" -DOUTFILE="$peers/QuorvellaPeer.exe" "$script" >"$made" 2>&1 ||
    { cat "$made"; exit 1; }
  wanted nsis || return 0
  "$QUORVELLA_WINE" 'T:\bench\bench_runner.exe' 'C:\qbench' --only=payloads \
    >"$log" 2>&1 </dev/null || { cat "$log"; exit 1; }
  cat "$log"
  for name in browser tiny; do
    dist="$WINEPREFIX/drive_c/qbench/dist-$name"
    packed="$peers/QuorvellaPeer-dist-$name.exe"
    [ "$packed" -nt "$script" ] && [ "$packed" -nt "$dist/generated-v1.txt" ] && continue
    echo "packing the $name payload into an NSIS peer..."
    makensis -V2 -DVERSION="$version" -DOUTFILE="$packed" -DPAYLOAD="$dist" "$script" \
      >"$made" 2>&1 ||
      { rm -f "$packed"; cat "$made"; exit 1; }
  done
}

# The runner's output goes to a file: Wine's background processes may hold a pipe open.
log="$wine_root/logs/bench.txt"
only=()
[ -n "$parts" ] && only=("--only=$parts")
# The other build runs from the drive the prefix maps, under the name Wine's settings know.
compare=()
rm -rf "$build/bin/bench/compare"
if [ -n "$other" ]; then
  mkdir -p "$build/bin/bench/compare"
  cp "$other" "$build/bin/bench/compare/QuorvellaSetup.exe"
  echo "other setup executable: $(stat -c %s "$other") bytes"
  compare=('--compare=T:\bench\compare\QuorvellaSetup.exe')
fi
build_peers
"$QUORVELLA_WINE" 'T:\bench\bench_runner.exe' 'C:\qbench' "--rounds=$rounds" "${only[@]}" "${compare[@]}" \
  >"$log" 2>&1 </dev/null || { cat "$log"; exit 1; }
cat "$log"
