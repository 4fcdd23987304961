#!/usr/bin/env bash
# How ctest runs a cross-built binary: under Wine, never longer than the limit, so that a window
# waiting for an answer cannot hang the run. Exits with wine's status (124 when the limit ended it).
#
# With SPISATOR_WINE_TEMPLATE set (ctest sets it for every Windows test, see
# cmake/SpisatorTesting.cmake) the run has a Wine prefix and a display of its own, shared with
# nothing: a fresh copy of that prefix, its own wineserver (named objects such as the program's
# single-instance mutex, the registry, the temp folder) and its own Xvfb (clipboard, focus, the
# pointer and real input); both are gone when it ends. Otherwise it runs in $WINEPREFIX (the
# project's build/wineprefix when unset) and on $DISPLAY, starting Xvfb for this one run when there
# is none; a display or prefix it is given is left alone.
#   SPISATOR_WINE_TIMEOUT  the limit in seconds (600 unless set)
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
spisator_adopt_orphans "$@"
own_prefix=
if [[ -n "${SPISATOR_WINE_TEMPLATE:-}" ]]; then
  own_prefix=$(mktemp -d "${TMPDIR:-/tmp}/spisator-wine.XXXXXX")
  # ctest ends a run over its time by killing it with everything it started, before this script
  # can clean up: a watcher outside that tree (its parent gone) removes the copy afterwards.
  (setsid bash -c 'while kill -0 "$1" 2>/dev/null; do sleep 2; done
    WINEPREFIX=$2/prefix timeout 30 wineserver -k; rm -rf "$2"' watcher $$ "$own_prefix" \
    </dev/null >/dev/null 2>&1 &)
  spisator_wine_copy "$own_prefix/prefix" || { rm -rf "$own_prefix"; exit 1; }
  unset DISPLAY
elif [[ -z "${WINEPREFIX:-}" ]]; then
  spisator_wine_prefix "$here/../build/wineprefix"
fi

xvfb=
stop_own() {
  if [[ -n $own_prefix ]]; then
    # What the run left in its own prefix (Wine's services linger for seconds after the last
    # program) ends now.
    timeout 30 wineserver -k >/dev/null 2>&1 || true
  fi
  if [[ -n $xvfb ]]; then
    # The prefix's processes keep talking to the display until its server has ended.
    timeout 30 wineserver -w >/dev/null 2>&1 || true
    spisator_display_stop "$xvfb"
    xvfb=
  fi
  if [[ -n $own_prefix ]]; then
    timeout 30 wineserver -w >/dev/null 2>&1 || true
    rm -rf "$own_prefix"
    own_prefix=
  fi
}
if [[ -z "${DISPLAY:-}" ]]; then
  unset SPISATOR_XVFB_PID
  spisator_display || { stop_own; exit 1; }
  xvfb=$SPISATOR_XVFB_PID
fi
trap stop_own EXIT

# The run's own prefix has its server in this run's session.
[[ -z $own_prefix ]] || spisator_wine_server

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
status=$?
# A run that ends by a signal, or before its program could say anything, leaves no other trace.
if ((status > 128 && status != 124)); then
  echo "wine-run: $1 ended by signal $(kill -l $((status - 128)) 2>/dev/null) (status $status)" >&2
elif ((status != 0)); then
  echo "wine-run: $1 ended with status $status" >&2
fi
exit $status
