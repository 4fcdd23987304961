#!/usr/bin/env bash
# Builds spisator.exe and starts it: under Wine on Linux, on a virtual display when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target spisator -j "$(nproc)"

. scripts/wine-env.sh
spisator_wine_prefix "$(pwd)/build/wineprefix"
if [[ -z "${DISPLAY:-}" ]]; then
  spisator_display
  echo "No display: started Xvfb on $DISPLAY (the window is there, invisible; stop with Ctrl+C)."
  trap 'spisator_wine_cleanup' EXIT
fi
wine build/windows/src/app/spisator.exe
