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
imports=$(scripts/check-imports.sh "$exe")

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/spisator-$version" dist
x86_64-w64-mingw32-strip -o "$stage/spisator-$version/spisator.exe" "$exe"
cp README.md LICENSE "$stage/spisator-$version/"
zip_path="$(pwd)/dist/spisator-$version-win64.zip"
rm -f "$zip_path"
(cd "$stage" && zip -q -r -X "$zip_path" "spisator-$version")
echo "dist/spisator-$version-win64.zip: $(du -h "$zip_path" | cut -f1), imports: $imports"
