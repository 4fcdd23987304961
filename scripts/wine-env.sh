#!/usr/bin/env bash
# Sourced by the scripts that run Windows binaries: a Wine prefix of our own and an X display.
# spisator_wine_prefix DIR   make (once) a quiet 64-bit prefix in DIR and export WINEPREFIX
# spisator_display           export DISPLAY, starting Xvfb when there is no display
# spisator_wine_template DIR make the prefix DIR that spisator_wine_copy copies (kept while this
#                            Wine's version is the one that made it)
# spisator_wine_copy DIR     export WINEPREFIX=DIR, a fresh copy of $SPISATOR_WINE_TEMPLATE
# spisator_wine_fixture_prefix DIR
#                            export WINEPREFIX for a fixture that changes the prefix of the tests
#                            after it: the template, locked until the fixture ends, or else the
#                            caller's WINEPREFIX (DIR when unset)
# spisator_wine_server       start the server of $WINEPREFIX in this session
# spisator_wine_drive_type LETTER network|none
#                            mark (or unmark) drive LETTER: of $WINEPREFIX as a network drive
# spisator_adopt_orphans "$@"
#                            run the calling script again under a reaper of its own, once

export WINEDEBUG=${WINEDEBUG:--all}
export WINEARCH=win64

# Wine starts every program by a double fork, so each program's Unix process is an orphan, adopted
# by init; this machine's init reaps its orphans about every 2 s. A Wine server, meanwhile, looks
# after each program that ended for up to half a second to see that its process has gone, and
# sends SIGKILL to the process number once that time is up. A number reaped in between and given
# to a new process or thread (here they come round within minutes) kills that process, without a
# word: a child start then fails with error 1359 ("Internal error"), or a test program ends in the
# middle of its output. tini adopts the orphans of this script's tree (a child subreaper) and
# reaps each at once, so the server finds every number gone the first time it looks. Call it
# first, with the script's arguments; tini's child is this script again, which goes on.
spisator_adopt_orphans() {
  [[ -n "${SPISATOR_ORPHANS_ADOPTED:-}" ]] && return
  export SPISATOR_ORPHANS_ADOPTED=1
  command -v tini >/dev/null || {
    echo "wine: tini is missing (scripts/setup.sh installs it); ended Wine programs are reaped late" >&2
    return
  }
  exec tini -s -- bash "$0" "$@"
}

# Starts the server of $WINEPREFIX in the foreground, in the caller's session. Started by the first
# Wine program instead, it would make a session of its own (it calls setsid), which the Linux
# scheduler weighs as a separate user: on two processors with a busy loop on each it then ran 0.6 %
# of the time and waited for a processor the rest, each of its wake-ups late by tens of
# milliseconds, and every call a program made to it (each message taken, each window painted)
# waited that long. On Windows that work is the window manager's in the calling thread; in the
# caller's session the server is scheduled like one more thread of the caller. The first program
# connects once the server's socket is there, so that it starts no second server of its own. The
# server ends as it would otherwise, a few seconds after its last program (wineserver -w waits).
spisator_wine_server() {
  wineserver -f >/dev/null 2>&1 &
  local server=$!
  # It listens in the folder it works in.
  for _ in $(seq 200); do
    [[ -S /proc/$server/cwd/socket ]] || ! kill -0 "$server" 2>/dev/null && break
    sleep 0.05
  done
}

# Wine's mount manager reads the drives' types from the registry as it starts: the prefix's server
# must end after the key is written, so that the next start reads it, and the registry it saves
# must say so. A prefix that does not is said so, and the call fails: a test that needs the drive
# would otherwise fail later, on a drive of the wrong type, with nothing to tell why.
spisator_wine_drive_type() {
  local letter=${1,,} type=$2 status=0 marked=none
  if [[ $type == network ]]; then
    timeout 60 wine reg add 'HKLM\Software\Wine\Drives' /v "$letter:" /t REG_SZ /d network /f \
      >/dev/null 2>&1 || status=$?
  else
    timeout 60 wine reg delete 'HKLM\Software\Wine\Drives' /v "$letter:" /f >/dev/null 2>&1 ||
      status=$?
  fi
  timeout 60 wineserver -w || true
  grep -q "^\"$letter:\"=\"network\"" "$WINEPREFIX/system.reg" && marked=network
  [[ $marked == "$type" ]] && return 0
  echo "wine: drive $letter: of $WINEPREFIX is $marked in its registry, not $type (wine reg: status $status)" >&2
  return 1
}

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

# Made in a folder beside it and renamed when whole, so that a run cut short leaves no half-made
# prefix behind; a prefix made by another version of Wine would be updated on every start of a copy.
# The lock file beside it keeps two ctest runs of one build folder (scripts/soak.sh) from making it
# at once, and a copy from being taken while it is made again.
spisator_wine_template() {
  local dir=$1
  (
    flock 9
    # .update-timestamp holds the time of the wine.inf that made the prefix (with a CR LF).
    made=$(stat -c %Y /usr/share/wine/wine.inf 2>/dev/null || echo none)
    if [[ -f "$dir/system.reg" && "$(tr -d '\r\n' <"$dir/.update-timestamp" 2>/dev/null)" == "$made" ]]; then
      exit 0
    fi
    new=$(mktemp -d "$dir.new.XXXXXX")
    spisator_wine_prefix "$new/prefix"
    [[ -f "$new/prefix/system.reg" ]] || { rm -rf "$new"; echo "wine: cannot make a prefix in $new" >&2; exit 1; }
    # The lock file of its server, which has ended.
    rm -f "$new/prefix/wineserver"
    rm -rf "$dir"
    mv "$new/prefix" "$dir"
    rm -rf "$new"
  ) 9>"$dir.lock"
}

# A copy costs a second where a new prefix costs ten. The system's DLLs (nine tenths of it, never
# written by a program) are hard links into the template; everything else is copied, so that a
# registry or .ini file written in place cannot reach the template.
spisator_wine_copy() {
  local dir=$1 template=${SPISATOR_WINE_TEMPLATE:?no template prefix}
  (
    flock -s 9
    [[ -f "$template/system.reg" ]] || { echo "wine: no template prefix in $template" >&2; exit 1; }
    mkdir -p "$dir/drive_c/windows"
    cp -al "$template/drive_c/windows/system32" "$dir/drive_c/windows/" && cp -a -n "$template/." "$dir/"
    # The id of a server a fixture ran in the template, which has ended; the copy gets its own.
    rm -f "$dir/wineserver"
  ) 9>"$template.lock" || return 1
  export WINEPREFIX=$dir
}

# A fixture (a drive mapped, a share mounted) changes the prefix that the tests after it copy: the
# template, under its lock held on descriptor 9 until the fixture's script ends, so that no test
# copies it half-changed. What the fixture starts to outlive it must not inherit descriptor 9.
spisator_wine_fixture_prefix() {
  if [[ -n "${SPISATOR_WINE_TEMPLATE:-}" ]]; then
    [[ -f "$SPISATOR_WINE_TEMPLATE/system.reg" ]] || {
      echo "wine: no template prefix in $SPISATOR_WINE_TEMPLATE" >&2
      return 1
    }
    exec 9>"$SPISATOR_WINE_TEMPLATE.lock"
    flock 9
    export WINEPREFIX=$SPISATOR_WINE_TEMPLATE
  elif [[ -z "${WINEPREFIX:-}" ]]; then
    spisator_wine_prefix "$1"
  fi
}

spisator_display() {
  if [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; then
    return
  fi
  # One start at a time on this machine: two servers started at once can both take the same free
  # number (each clears what it takes for the other's stale socket), and the one that then loses
  # the display's lock ends, after it has said its number.
  exec 8>"${TMPDIR:-/tmp}/.spisator-xvfb.lock"
  flock 8
  local fifo log
  fifo=$(mktemp)
  log=$(mktemp)
  # Without -noreset the server starts itself afresh each time its last client leaves (the checks
  # below are clients, and so is every program that ends), and a client that comes meanwhile is
  # refused: a test program then fails at its first window, on a busy machine now and then.
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$fifo" 8>&- >"$log" 2>&1 &
  SPISATOR_XVFB_PID=$!
  # It writes its display's number when it is ready: on a loaded machine that took over 10 s. Up to
  # a minute, unless it ends before.
  local n
  for _ in $(seq 1 600); do
    n=$(cat "$fifo")
    [[ -n "$n" ]] && break
    kill -0 "$SPISATOR_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$fifo"
  [[ -n "$n" ]] || {
    exec 8>&-
    spisator_display_failed "Xvfb did not start" "$log"
    return 1
  }
  # A program that cannot reach the display fails at its first window, with nothing said.
  for _ in $(seq 1 600); do
    DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 && break
    kill -0 "$SPISATOR_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  local answers=1
  DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 || answers=
  exec 8>&-
  [[ -n $answers ]] || {
    spisator_display_failed "Xvfb on :$n does not answer" "$log"
    return 1
  }
  rm -f "$log"
  export DISPLAY=":$n"
  export SPISATOR_XVFB_PID
}

# Says why the display did not come, with what Xvfb said and whether it still runs.
spisator_display_failed() {
  local state=running status
  if ! kill -0 "$SPISATOR_XVFB_PID" 2>/dev/null; then
    wait "$SPISATOR_XVFB_PID" 2>/dev/null
    status=$?
    state="ended with status $status"
    ((status > 128)) && state+=" (signal $(kill -l $((status - 128)) 2>/dev/null))"
  fi
  echo "$1 (Xvfb $SPISATOR_XVFB_PID: $state; it said:)" >&2
  sed 's/^/  | /' "$2" >&2
  rm -f "$2"
  spisator_display_stop "$SPISATOR_XVFB_PID"
  unset SPISATOR_XVFB_PID
}

# Ends the Xvfb this shell started (process PID) and waits until it has gone.
spisator_display_stop() {
  [[ -n $1 ]] || return 0
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

spisator_wine_cleanup() {
  timeout 30 wineserver -k >/dev/null 2>&1 || true
  spisator_display_stop "${SPISATOR_XVFB_PID:-}"
}
