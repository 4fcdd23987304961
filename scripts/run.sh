#!/usr/bin/env bash
# Builds spisator.exe and starts it: under Wine on Linux, on a virtual display when there is none.
set -euo pipefail
. "$(dirname "$0")/wine-env.sh"
"$(dirname "$0")/setup.sh"  # first: it installs tini, which the script goes on under
spisator_adopt_orphans "$@"
cd "$(dirname "$0")/.."

cmake --preset windows >/dev/null
cmake --build --preset windows --target spisator -j "$(nproc)"

spisator_wine_prefix "$(pwd)/build/wineprefix"
if [[ -z "${DISPLAY:-}" ]]; then
  spisator_display
  echo "No display: started Xvfb on $DISPLAY (the window is there, invisible; stop with Ctrl+C)."
  trap 'spisator_wine_cleanup' EXIT
fi
wine build/windows/src/app/spisator.exe
