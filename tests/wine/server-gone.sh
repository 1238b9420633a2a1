#!/usr/bin/env bash
# Prints the one line that tells that the persistent Wine server of a prefix ended by itself (a
# crash), naming its log and, when it dumped core in its folder, the core moved into the logs.
# scripts/session.sh and run-in-wine.sh print it.
#   usage: server-gone.sh <logs folder of the prefix> <pid of the server> [what was running]
set -u
logs=$1
core=
dir=$(cat "$logs/wineserver.dir" 2>/dev/null) || dir=
if [ -n "$dir" ] && [ -f "$dir/core" ]; then
  mv -f "$dir/core" "$logs/wineserver.core" 2>/dev/null && core=", its core dump $logs/wineserver.core"
fi
[ -f "$logs/wineserver.core" ] && [ -z "$core" ] && core=", its core dump $logs/wineserver.core"
said=$(grep -v '^# ' "$logs/wineserver.log" 2>/dev/null | tail -1)
echo "the Wine server of $(dirname "$logs")/prefix (pid $2) ended by itself${3:+ while $3 ran}${said:+ saying \"$said\"}: see $logs/wineserver.log$core"
