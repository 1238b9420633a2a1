#!/usr/bin/env bash
# Fails when the executable imports any DLL that is not part of Windows itself.
#   usage: check-imports.sh <objdump> <program.exe>
set -u
dlls=$("$1" -p "$2" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
echo "imports: $(echo $dlls)"
status=0
for dll in $dlls; do
  case "$dll" in
    kernel32.dll|user32.dll|gdi32.dll|advapi32.dll|shell32.dll|ole32.dll|comctl32.dll|msvcrt.dll|api-ms-win-*) ;;
    *) echo "not a system DLL: $dll"; status=1 ;;
  esac
done
exit $status
