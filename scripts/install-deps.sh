#!/usr/bin/env bash
# Installs the Debian packages the build, the demo and the tests need, when any is missing.
set -euo pipefail
packages=(
  cmake make
  g++-mingw-w64-x86-64-posix   # the Windows compiler (posix threads, for GoogleTest)
  wine64 wine                  # runs the Windows programs
  xvfb xauth                   # a display for windows and message boxes
  googletest                   # GoogleTest sources, built for Windows
  fonts-dejavu-core            # a real TrueType file for the emoji font fixture
  imagemagick                  # screenshots of the setup window
  g++ clang libclang-rt-14-dev # host builds: sanitizers and fuzzing
)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi
