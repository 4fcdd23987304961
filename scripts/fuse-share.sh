#!/usr/bin/env bash
# The stand-in share of the tests (testkit/fuse/share_fs.py), mounted with FUSE and mapped in the
# Wine prefix as the network drive N:.
#   fuse-share.sh start MOUNTPOINT   mount it, map N: to it as a network drive
#   fuse-share.sh stop MOUNTPOINT    release what waits in it, unmount it, unmap N:
# The prefix is the one the tests run in ($WINEPREFIX, as scripts/wine-run.sh has it), or the one
# their prefixes are copied from ($SPISATOR_WINE_TEMPLATE, as ctest gives it). Where
# /dev/fuse is missing, start says so and maps nothing: the share's tests then skip, loudly.
# Needs root (or a user allowed to mount FUSE) and the packages of scripts/setup.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
spisator_adopt_orphans "$@"
spisator_wine_fixture_prefix "$here/../build/wineprefix"

action=${1:-}
mount=${2:-}
[[ -n $action && -n $mount ]] || {
  echo "usage: $0 start|stop MOUNTPOINT" >&2
  exit 2
}
drive="$WINEPREFIX/dosdevices/n:"
pidfile="$mount.pid"

share_runs() {
  grep -qsF share_fs.py "/proc/$1/cmdline"
}

stop() {
  if mountpoint -q "$mount"; then
    # A listing left waiting would keep the file system busy.
    stat "$mount/control/release" >/dev/null 2>&1 || true
    # The prefix's processes (its server among them) may still hold a folder of the share open.
    timeout 60 wineserver -w >/dev/null 2>&1 || true
    fusermount3 -u "$mount" 2>/dev/null || fusermount3 -uz "$mount" 2>/dev/null ||
      umount -l "$mount" 2>/dev/null || true
  fi
  if [[ -f $pidfile ]]; then
    local pid
    pid=$(cat "$pidfile")
    # Only the share's own process, while it runs: once it has ended, its number may already be
    # another program's (process numbers come round again within seconds on a busy machine).
    for _ in $(seq 1 50); do
      share_runs "$pid" || break
      sleep 0.1
    done
    share_runs "$pid" && kill "$pid" 2>/dev/null || true
    rm -f "$pidfile" "$mount.log"
  fi
  rmdir "$mount" 2>/dev/null || true
  if [[ -L $drive ]]; then
    rm -f "$drive"
    spisator_wine_drive_type n none
  fi
}

start() {
  if [[ ! -e /dev/fuse ]]; then
    echo "fuse-share: /dev/fuse is missing: NO SHARE IS MOUNTED, the share's tests will skip" >&2
    return 0
  fi
  stop
  mkdir -p "$mount"
  # Without the template's lock: the share outlives this script.
  setsid /usr/bin/python3 "$here/../testkit/fuse/share_fs.py" "$mount" >"$mount.log" 2>&1 9>&- &
  echo $! >"$pidfile"
  for _ in $(seq 1 100); do
    [[ -e $mount/control/reset ]] && break
    sleep 0.1
  done
  [[ -e $mount/control/reset ]] || {
    echo "fuse-share: the share did not mount at $mount:" >&2
    cat "$mount.log" >&2
    return 1
  }
  ln -sfn "$mount" "$drive"
  spisator_wine_drive_type n network
  echo "fuse-share: mounted at $mount, mapped as the network drive N:"
}

case $action in
  start) start ;;
  stop) stop ;;
  *)
    echo "usage: $0 start|stop MOUNTPOINT" >&2
    exit 2
    ;;
esac
