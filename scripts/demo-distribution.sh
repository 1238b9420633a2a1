#!/usr/bin/env bash
# Makes the demo distribution folder: the payload folder Quorvella with the stub browser
# programs and two small files, and the emoji font beside it. Used by demo.sh and window.sh.
#   usage: demo-distribution.sh <build folder> <distribution folder>
set -euo pipefail
build=$1
dist=$2
rm -rf "$dist"
mkdir -p "$dist/Quorvella/132.0.6834.226/Locales"
cp "$build/bin/stubs/chrome.exe" "$build/bin/stubs/uninstall.exe" "$dist/Quorvella/"
echo "resources" >"$dist/Quorvella/132.0.6834.226/resources.pak"
echo "en-US" >"$dist/Quorvella/132.0.6834.226/Locales/en-US.pak"
cp "$build/bin/fixtures/NotoEmoji.ttf" "$dist/NotoEmoji.ttf"
