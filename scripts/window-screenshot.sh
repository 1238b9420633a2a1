#!/usr/bin/env bash
# Regenerates docs/setup-window.png, the README's picture of the freshly opened setup window, in a
# build folder that scripts/test.sh has set up: rebuilds, runs the window test that saves
# <build>/bin/setup-window.bmp on a virtual display, and converts that file to PNG. Run it
# whenever the window changes.
#   usage: scripts/window-screenshot.sh [build folder]    (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-"$here/build"}")
[ -f "$build/CMakeCache.txt" ] || { echo "no build in $build: run scripts/test.sh $build first" >&2; exit 1; }
source "$here/scripts/session.sh"
"$here/scripts/install-deps.sh" screenshot
cmake --build "$build" -j"$(nproc)"

image="$build/bin/setup-window.bmp"
rm -f "$image"
session_wine_prefix "$build/wine"
session_display "$build/xvfb.log"
cd "$build"
session_run ctest --output-on-failure -R '^SetupWindowTest\.ShowsItsControlsAsLaidOutWithTheirInitialStates$'
mkdir -p "$here/docs"
# Without metadata chunks, the same window gives the same file.
convert "$image" -strip "$here/docs/setup-window.png"
echo "wrote $here/docs/setup-window.png"
