#!/usr/bin/env bash
# Fails when the test prefix can reach the host's files: a drive other than C:, D: (inside the
# prefix) and T: (the build's programs), or a profile folder that links outside the prefix.
set -u
source "$1/wine-env.sh"
status=0
for link in "$WINEPREFIX"/dosdevices/*; do
  name=$(basename "$link")
  case "$name" in
    c:|d:|t:) ;;
    com*|lpt*) ;;
    *) echo "unexpected drive link: $name -> $(readlink "$link")"; status=1 ;;
  esac
done
for letter in c d; do
  target=$(readlink -f "$WINEPREFIX/dosdevices/$letter:")
  case "$target" in
    "$WINEPREFIX"/*) ;;
    *) echo "drive $letter: leads outside the prefix: $target"; status=1 ;;
  esac
done
[ "$(readlink -f "$WINEPREFIX/dosdevices/t:")" = "$(readlink -f "$QUORVELLA_BIN_DIR")" ] ||
  { echo "drive t: does not lead to the build's programs"; status=1; }
while IFS= read -r link; do
  echo "profile link leads outside the prefix: $link -> $(readlink "$link")"
  status=1
done < <(find "$WINEPREFIX/drive_c/users" -type l)
[ $status -eq 0 ] && echo "prefix isolated"
exit $status
