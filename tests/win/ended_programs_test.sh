#!/usr/bin/env bash
# A Wine program that ended is gone before its Wine server looks for it again: no process of the
# run is sent a signal after it ended. A server that finds an ended program's number still there
# (a zombie nobody has reaped) sends it SIGKILL half a second later; had the number been given to
# a new process or thread meanwhile, that one would die instead, without a word.
#
# The run is scripts/wine-run.sh as ctest gives it to every test program, traced by strace: cmd
# starts three programs that end at once, and the prefix's services end at the run's end.
#   ended_programs_test.sh <scripts folder>
set -euo pipefail
scripts=$1
trace=$(mktemp)
trap 'rm -f "$trace"' EXIT

# Only these calls stop the traced processes (seccomp), so the run keeps its pace.
status=0
strace -f --seccomp-bpf -e trace=kill,tgkill,tkill -e signal=none -o "$trace" \
  "$scripts/wine-run.sh" cmd /c "cmd /c exit 0 & cmd /c exit 0 & cmd /c exit 7" || status=$?
if ((status != 7)); then
  echo "FAIL: the run ended with status $status, expected cmd's 7; what the trace saw end by a" \
    "signal, and the signals sent:" >&2
  grep -E '\+\+\+ killed by|kill\(' "$trace" >&2 || echo "(none)" >&2
  exit 1
fi

# A line is "<pid> kill(<target>, <signal>) = <result>" (tgkill: its first argument), or
# "<pid> +++ exited with ... +++" / "+++ killed by ... +++". A process seen again after its end is a
# new one with the same number.
python3 - "$trace" <<'CHECK'
import re, sys
ended, signals, bad = set(), 0, 0
for line in open(sys.argv[1]):
    pid, _, rest = line.strip().partition(" ")
    rest = rest.strip()
    if rest.startswith("+++"):
        ended.add(pid)
        continue
    ended.discard(pid)
    m = re.match(r"t?g?kill\((\d+), (?:\d+, )?(SIG\w+)\)\s+= 0", rest)
    if not m:
        continue
    signals += 1
    if m[1] in ended:
        print(f"FAIL: process {pid} sent {m[2]} to process {m[1]}, which had ended")
        bad += 1
print(f"{signals} signals sent to processes of the run, {bad} of them to one that had ended")
sys.exit(1 if bad else 0)
CHECK
