#!/usr/bin/env bash
# Builds the setup program and its tests for Windows and runs every test under Wine, on a
# virtual display of its own, then the host build's sanitizer tests and fuzzers.
#   usage: scripts/test.sh [build folder] [ctest arguments...]    (default folder: build)
# With ctest arguments (such as -R <test name regex>) it runs only the tests they select and
# skips the host build. Logs: <build>/Testing/Temporary/LastTest.log (every test's output),
# LastRun.log beside it (CTest's own lines), <build>/wine/logs/ (the prefix's, its Wine server's
# in wineserver.log), <build>/xvfb.log (the display's).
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
session_own_folders "$build" "$build/wine/prefix"

groups=(build wine native)
[ $# -eq 0 ] || groups=(build wine)
"$here/scripts/install-deps.sh" "${groups[@]}"
cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
  -DQUORVELLA_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

session_wine_prefix "$build/wine"
session_display "$build/xvfb.log"
cd "$build"
log="$build/Testing/Temporary/LastTest.log"
summary="$build/Testing/Temporary/LastRun.log"
rm -f "$log" "$summary"
status=0
session_run ctest --output-on-failure -j"$(nproc)" --timeout 300 -O "$summary" "$@" || status=$?
# A test that CTest ended at its timeout: its output until then is in the log.
if [ -f "$summary" ]; then
  awk '/\*\*\*Timeout/ { print $4 }' "$summary" | while IFS= read -r name; do
    session_say "$name was ended at its timeout: its output until then is in $log"
  done
fi
# CTest names the skipped tests without GoogleTest's reason, the line after "Skipped".
if [ -f "$log" ]; then
  awk '/^[0-9]+\/[0-9]+ Test: / { name = $3 } skipped { print "skipped " name ": " $0; skipped = 0 }
       /: Skipped$/ { skipped = 1 }' "$log" | while IFS= read -r line; do session_say "$line"; done
fi
[ "$status" -eq 0 ] || { session_say "tests failed: each test's output is in $log"; exit 1; }
[ $# -gt 0 ] || session_run "$here/scripts/native-checks.sh" "$build-native"
