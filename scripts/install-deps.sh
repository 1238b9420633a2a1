#!/usr/bin/env bash
# Installs the Debian packages that the given groups need, when any is missing (nothing is
# installed when all are there). docs/developing.md, "What the scripts install", gives their
# sizes.
#   usage: install-deps.sh [group...]    (default: all groups)
#     build       the Windows cross build and the test programs' sources (every script)
#     wine        Wine and a virtual display, to run the Windows programs (demo, tests, benchmark)
#     native      the host build of the Windows-free parts under sanitizers, and fuzzing (tests)
#     screenshot  the conversion of the window's picture (window-screenshot.sh)
#     bench       makensis, which builds the benchmark's NSIS peer (bench/run.sh)
set -euo pipefail
declare -A group=(
  # cmake and make; the Windows compiler (posix threads, for GoogleTest); GoogleTest's sources,
  # built for Windows; a real TrueType file for the emoji font fixture.
  [build]="cmake make g++-mingw-w64-x86-64-posix googletest fonts-dejavu-core"
  # Wine runs the Windows programs; Xvfb and xauth make a display of the script's own for their
  # windows and message boxes; xdpyinfo (x11-utils) checks that it answers.
  [wine]="wine64 wine xvfb xauth x11-utils"
  [native]="g++ clang libclang-rt-14-dev"
  [screenshot]="imagemagick"
  # NSIS's compiler with its 64-bit stubs (nsis-common).
  [bench]="nsis"
)
groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(build wine native screenshot bench)
packages=()
for name in "${groups[@]}"; do
  [ -n "${group[$name]:-}" ] || { echo "install-deps.sh: no group $name (${!group[*]})" >&2; exit 2; }
  # shellcheck disable=SC2206
  packages+=(${group[$name]})
done
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
[ ${#missing[@]} -gt 0 ] || exit 0
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null ||
    { echo "install-deps.sh: installing packages needs root: as root, run apt-get install ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
log=$(mktemp "${TMPDIR:-/tmp}/quorvella-install-deps.XXXXXX")
echo "Installing: ${missing[*]} (apt-get's output: $log)"
# env passes DEBIAN_FRONTEND through sudo, which would drop it.
if ! { "${sudo_cmd[@]}" apt-get update -qq &&
       "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
         --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  echo "install-deps.sh: apt-get failed: see $log" >&2
  exit 1
fi
rm -f "$log"
