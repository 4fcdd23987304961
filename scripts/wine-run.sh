#!/usr/bin/env bash
# How ctest runs a cross-built binary: under Wine, never longer than the limit, so that a window
# waiting for an answer cannot hang the run.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
if [[ -z "${WINEPREFIX:-}" ]]; then
  spisator_wine_prefix "$here/../build/wineprefix"
fi
[[ -n "${DISPLAY:-}" ]] || spisator_display
exec timeout --kill-after=10 "${SPISATOR_WINE_TIMEOUT:-600}" wine "$@"
