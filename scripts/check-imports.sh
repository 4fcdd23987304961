#!/usr/bin/env bash
# Checks that a Windows program needs nothing but DLLs of the system itself, so the .exe runs
# alone on any Windows: prints the DLLs it imports, or names each one that is not allowed and
# fails. Used by the release and by the test command, so a new dependency fails the tests first.
#   scripts/check-imports.sh EXE
set -euo pipefail
exe=$1
objdump=x86_64-w64-mingw32-objdump
imports=$("$objdump" -p "$exe" | sed -nE 's/^\s*DLL Name: (.*)$/\1/p' | tr 'A-Z' 'a-z' | sort -u)
[[ -n "$imports" ]] || { echo "imports: no DLL imports found in $exe" >&2; exit 1; }
status=0
for dll in $imports; do
  case "$dll" in
    kernel32.dll | user32.dll | gdi32.dll | shell32.dll | shlwapi.dll | ole32.dll | oleaut32.dll | \
      comctl32.dll | advapi32.dll | msvcrt.dll | api-ms-win-*) ;;
    *)
      echo "imports: $(basename "$exe") needs $dll, which is not a DLL of the system" >&2
      status=1
      ;;
  esac
done
((status == 0)) && echo $imports
exit $status
