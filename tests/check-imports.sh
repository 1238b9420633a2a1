#!/usr/bin/env bash
# Fails unless the setup program imports only libraries that Windows always takes from its
# system folder, whatever lies beside the program: kernel32, user32, gdi32, advapi32 and the C
# runtime's msvcrt (the program loads every other library itself, from the system folder). Of
# the first four it may import only functions that Windows XP x64 has: the SDK headers must
# declare each one for Windows Server 2003 (_WIN32_WINNT 0x0502, which XP x64 is built on), and
# none may be one of the loader functions that the headers declare for every version although
# they came later.
#   usage: check-imports.sh <objdump> <program.exe> <C++ compiler for Windows>
set -u
objdump=$1
program=$2
compiler=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One line "<library> <function>" per imported function, library names in lower case.
"$objdump" -p "$program" | awk '
  /^[[:space:]]*DLL Name: / { library = tolower($3); next }
  library != "" && /^[[:space:]]*$/ { library = ""; next }
  library != "" && $1 ~ /^[0-9a-f]+$/ && NF == 3 { print library, $3 }
' >"$work/imports"
[ -s "$work/imports" ] || { echo "no imports read from $program"; exit 1; }

status=0
libraries=$(cut -d' ' -f1 "$work/imports" | sort -u)
echo "imports: $(echo $libraries)"
for library in $libraries; do
  case "$library" in
    kernel32.dll|user32.dll|gdi32.dll|advapi32.dll|msvcrt.dll) ;;
    *) echo "imports $library: only kernel32, user32, gdi32, advapi32 and msvcrt are allowed"
       status=1 ;;
  esac
done

# Declared for every Windows version, yet from Windows 8 (Vista and 7 with an update) on.
for function in SetDefaultDllDirectories AddDllDirectory RemoveDllDirectory; do
  if grep -q " $function\$" "$work/imports"; then
    echo "imports $function, which Windows XP x64 lacks: look it up at run time"
    status=1
  fi
done

# The runtime's own functions are msvcrt's business; the four Windows libraries' functions must
# compile against the headers of Windows Server 2003.
{
  echo '#include <windows.h>'
  grep -E '^(kernel32|user32|gdi32|advapi32)\.dll ' "$work/imports" |
    awk '{ printf "auto* const import%d = &%s;\n", NR, $2 }'
} >"$work/imports.cpp"
if ! LC_ALL=C "$compiler" -std=c++17 -fsyntax-only -D_WIN32_WINNT=0x0502 -DWINVER=0x0502 -DUNICODE \
    "$work/imports.cpp" 2>"$work/compile.txt"; then
  echo "imports functions that Windows XP x64 lacks (not declared for _WIN32_WINNT 0x0502):"
  grep -o "'[A-Za-z0-9_]*' was not declared" "$work/compile.txt" | sort -u
  grep -q "was not declared" "$work/compile.txt" || cat "$work/compile.txt"
  status=1
fi
exit $status
