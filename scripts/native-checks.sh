#!/usr/bin/env bash
# Builds the setup program's Windows-free parts with the host's clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, runs their tests, then runs each fuzzer, in parallel, for 60
# seconds in CI (CI=true) and 10 seconds otherwise. Fails when a test fails or a fuzzer finds a
# crash.
#   usage: scripts/native-checks.sh [native build folder] [fuzz seconds]
#          (default folder: build-native)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build-native"}
default_seconds=10
[ "${CI:-}" = true ] && default_seconds=60
seconds=${2:-$default_seconds}

cmake -S "$here/tests/native" -B "$build" -DCMAKE_CXX_COMPILER=clang++ \
  -DQUORVELLA_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  "$build/native_tests" --gtest_brief=1
"$here/scripts/fuzz.sh" "$seconds" "$build"
