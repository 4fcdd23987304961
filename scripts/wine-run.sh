#!/usr/bin/env bash
# How ctest runs a cross-built binary: under Wine, never longer than the limit, so that a window
# waiting for an answer cannot hang the run. With no display it starts Xvfb for this one run and
# stops it afterwards; a display it is given is left alone. Exits with wine's status (124 when the
# limit ended it).
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
if [[ -z "${WINEPREFIX:-}" ]]; then
  spisator_wine_prefix "$here/../build/wineprefix"
fi

xvfb=
stop_own_xvfb() {
  [[ -n $xvfb ]] || return 0
  # The prefix's processes keep talking to the display until its server has ended.
  timeout 30 wineserver -w >/dev/null 2>&1 || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=
}
if [[ -z "${DISPLAY:-}" ]]; then
  unset SPISATOR_XVFB_PID
  spisator_display || exit 1
  xvfb=$SPISATOR_XVFB_PID
fi
trap stop_own_xvfb EXIT

# In the background, so that a signal to this script is handled at once: it is passed on to the
# run, and the EXIT trap still stops the display. The run keeps this script's input, if it has one.
command=(timeout --kill-after=10 "${SPISATOR_WINE_TIMEOUT:-600}" wine "$@")
if { : <&0; } 2>/dev/null; then
  "${command[@]}" <&0 &
else
  "${command[@]}" &
fi
run=$!
for signal in INT TERM HUP; do
  trap 'kill -'"$signal"' "$run" 2>/dev/null; wait "$run"; exit $?' "$signal"
done
wait "$run"
exit $?
