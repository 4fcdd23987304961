#!/usr/bin/env bash
# Builds dist/spisator-<version>-win64.zip: the static spisator.exe, the README and the licence.
# The version is the one in CMakeLists.txt's project() call, which the resources take too.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target spisator

version=$(sed -nE 's/^project\(spisator VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
[[ -n "$version" ]] || { echo "release: no version in CMakeLists.txt" >&2; exit 1; }
exe=build/windows/src/app/spisator.exe

# Nothing but system DLLs may be needed beside the program.
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -nE 's/^\s*DLL Name: (.*)$/\1/p' | tr 'A-Z' 'a-z' | sort -u)
for dll in $imports; do
  case "$dll" in
    kernel32.dll|user32.dll|gdi32.dll|shell32.dll|ole32.dll|comctl32.dll|advapi32.dll|msvcrt.dll|api-ms-win-*) ;;
    *) echo "release: spisator.exe needs $dll" >&2; exit 1 ;;
  esac
done

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/spisator-$version" dist
x86_64-w64-mingw32-strip -o "$stage/spisator-$version/spisator.exe" "$exe"
cp README.md LICENSE "$stage/spisator-$version/"
zip_path="$(pwd)/dist/spisator-$version-win64.zip"
rm -f "$zip_path"
(cd "$stage" && zip -q -r -X "$zip_path" "spisator-$version")
echo "dist/spisator-$version-win64.zip: $(du -h "$zip_path" | cut -f1), imports: $(echo $imports)"
