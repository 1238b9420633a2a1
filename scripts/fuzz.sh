#!/usr/bin/env bash
# Runs each libFuzzer target of the native build for the given time, in parallel, and prints
# how many inputs each executed. Fails when a target finds a crash or a broken invariant; the
# input that did it is left in the target's artifact folder.
#   usage: scripts/fuzz.sh <seconds> [native build folder]   (default: build-native)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: fuzz.sh <seconds> [native build folder]}
build=${2:-"$here/build-native"}

if [ ! -x "$build/fuzz_scan_arguments" ] || [ ! -x "$build/fuzz_target_path" ]; then
  cmake -S "$here/tests/native" -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build "$build" -j"$(nproc)" --target fuzz_scan_arguments fuzz_target_path >/dev/null
fi

declare -A dictionary=([scan_arguments]=ScanArguments.dict [target_path]=TargetPath.dict)
pids=()
for target in scan_arguments target_path; do
  work="$build/fuzzing/$target"
  mkdir -p "$work/corpus" "$work/artifacts"
  # A fresh log each time; the corpus grows from run to run.
  "$build/fuzz_$target" "$work/corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -dict="$here/tests/native/fuzz/${dictionary[$target]}" -artifact_prefix="$work/artifacts/" \
    -print_final_stats=1 >"$work/log.txt" 2>&1 </dev/null &
  pids+=($!)
done

status=0
index=0
for target in scan_arguments target_path; do
  work="$build/fuzzing/$target"
  if wait "${pids[$index]}"; then result=ok; else result=FAILED; status=1; fi
  index=$((index + 1))
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log.txt" | tail -1)
  echo "fuzz_$target: ${runs:-?} executions in ${seconds} s: $result"
  if [ "$result" = FAILED ]; then
    grep -E 'invariant broken|ERROR:|SUMMARY' "$work/log.txt" | head -5 || true
    ls "$work/artifacts"
  fi
done
exit $status
