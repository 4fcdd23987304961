#!/usr/bin/env bash
# Makes docs/screenshot.png: the window listing a small demo folder, on a virtual display.
set -euo pipefail
. "$(dirname "$0")/wine-env.sh"
"$(dirname "$0")/setup.sh"  # first: it installs tini, which the script goes on under
spisator_adopt_orphans "$@"
cd "$(dirname "$0")/.."
cmake --preset windows >/dev/null
cmake --build --preset windows --target screenshot

work=$(mktemp -d)
trap 'spisator_wine_cleanup; rm -rf "$work"' EXIT
spisator_wine_prefix "$work/prefix"
spisator_display

demo="$WINEPREFIX/drive_c/Raport roczny"
mkdir -p "$demo"
head -c 1536 /dev/zero >"$demo/wstęp.txt"
head -c 734003 /dev/zero >"$demo/wykresy.pdf"
head -c 3355443 /dev/zero >"$demo/prezentacja.pptx"
head -c 420 /dev/zero >"$demo/notatki.md"
head -c 52428 /dev/zero >"$demo/tabela.xlsx"
truncate -s 1288490188 "$demo/nagranie.mp4"
: >"$demo/pusty.log"

timeout 120 wine build/windows/tools/screenshot.exe 'C:\Raport roczny' 'C:\screenshot.bmp'
convert "$WINEPREFIX/drive_c/screenshot.bmp" docs/screenshot.png
echo "docs/screenshot.png written"
