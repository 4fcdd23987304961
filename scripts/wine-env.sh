#!/usr/bin/env bash
# Sourced by the scripts that run Windows binaries: a Wine prefix of our own and an X display.
# spisator_wine_prefix DIR   make (once) a quiet 64-bit prefix in DIR and export WINEPREFIX
# spisator_display           export DISPLAY, starting Xvfb when there is no display

export WINEDEBUG=${WINEDEBUG:--all}
export WINEARCH=win64

spisator_wine_prefix() {
  local dir=$1
  export WINEPREFIX=$dir
  if [[ ! -f "$dir/system.reg" ]]; then
    mkdir -p "$dir"
    # Mono and Gecko cannot be downloaded here; without the override Wine would offer them in a dialog.
    WINEDLLOVERRIDES="mscoree,mshtml=d" timeout 120 wineboot -i >/dev/null 2>&1 || true
    timeout 60 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 || true
    timeout 60 wineserver -w || true
  fi
}

spisator_display() {
  if [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; then
    return
  fi
  local fifo
  fifo=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  SPISATOR_XVFB_PID=$!
  local n
  for _ in $(seq 1 100); do
    n=$(cat "$fifo")
    [[ -n "$n" ]] && break
    sleep 0.1
  done
  rm -f "$fifo"
  [[ -n "$n" ]] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$n"
  export SPISATOR_XVFB_PID
}

spisator_wine_cleanup() {
  timeout 30 wineserver -k >/dev/null 2>&1 || true
  if [[ -n "${SPISATOR_XVFB_PID:-}" ]]; then
    kill "$SPISATOR_XVFB_PID" 2>/dev/null || true
  fi
}
