#!/usr/bin/env bash
# Runs every Windows test program (ctest label "wine") of both Windows builds many times in a row
# on a busy machine, to show that none fails now and then, and prints how often each passed and
# failed. The programs run as ctest runs them (each in a Wine prefix and on a display of its own),
# as many at a time as there are processors; each program's runs follow one another.
#
#   scripts/soak.sh [--runs N] [--load build|pinned] [--cores C] [--jobs J] [--no-build] [-R REGEX]
#     --runs N       runs of each program (default 20)
#     --load build   beside the runs, the Windows program is built again and again from nothing
#                    with one job per processor, so every core is busy (the default)
#     --load pinned  the runs and a processor burner (one busy loop per core) share two cores
#                    (taskset -c 0,1)
#     --cores C      the processors of --load pinned (default 0,1); soaks of separate clones on
#                    separate pairs of cores share nothing and may run at the same time
#     --jobs J       programs at a time (default: the processors this script may use)
#     --no-build     run the programs as they are in build/windows and build/windows-clang
#     -R REGEX       only the programs whose ctest name matches
# Each failed run's output is kept in build/soak/<load>/<build>/<program>.<run>.log, and its
# failed cases are printed at the end. Exits non-zero when any run failed.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=20 load=build cores=0,1 jobs='' build=1 only=''
while (($#)); do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --load) load=$2; shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --no-build) build=; shift ;;
    -R) only=$2; shift 2 ;;
    *)
      sed -n '/^#   scripts/,/^# Each/p' "$0" | sed 's/^# \{0,1\}//' >&2
      exit 2
      ;;
  esac
done
[[ $runs =~ ^[1-9][0-9]*$ && ($load == build || $load == pinned) ]] || {
  echo "soak: --runs takes a count, --load build or pinned" >&2
  exit 2
}

builds=(windows windows-clang)
if [[ -n $build ]]; then
  scripts/setup.sh
  for preset in "${builds[@]}"; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
  done
fi

if [[ $load == pinned && -z ${SPISATOR_SOAK_PINNED:-} ]]; then
  # Everything from here on, the burner included, on the chosen processors.
  SPISATOR_SOAK_PINNED=1 exec taskset -c "$cores" "$0" --runs "$runs" --load pinned --no-build \
    ${jobs:+--jobs "$jobs"} ${only:+-R "$only"}
fi
jobs=${jobs:-$(nproc)}

out=build/soak/$load
rm -rf "$out"
mkdir -p "$out/load"
helpers=()
stop_helpers() {
  local pid
  for pid in "${helpers[@]}"; do
    # Each helper leads a process group of its own (set -m below): the build's compilers end too.
    kill -- "-$pid" 2>/dev/null || true
  done
  for pid in "${helpers[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  helpers=()
}
trap stop_helpers EXIT

set -m
if [[ $load == build ]]; then
  # A build folder of its own, so the programs under test are not rebuilt beneath the runs.
  cmake --preset windows -B "$out/load/windows" >/dev/null
  (while :; do cmake --build "$out/load/windows" --clean-first -j "$(nproc --all)" >/dev/null 2>&1; done) &
  helpers+=($!)
else
  for _ in $(seq "$(nproc)"); do
    (while :; do :; done) &
    helpers+=($!)
  done
fi
set +m
echo "soak: $runs runs of each program, load: $load, $jobs programs at a time, on $(nproc) processors"

# One line per lane: build and a regular expression of ctest names. A program is a lane of its
# own; programs that take one resource lock (the FUSE share's state) share a lane and run in one
# ctest, which keeps them apart and mounts what they need once. Fixtures come along with their
# programs and are no lanes of their own.
programs=()
for preset in "${builds[@]}"; do
  while read -r lane; do
    programs+=("$preset $lane")
  done < <(ctest --test-dir "build/$preset" --show-only=json-v1 -L '^wine$' | python3 -c '
import json, re, sys
only = sys.argv[1]
lanes = {}
for test in json.load(sys.stdin)["tests"]:
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    if "wine" not in props.get("LABELS", []) or (only and not re.search(only, test["name"])):
        continue
    locks = props.get("RESOURCE_LOCK") or [test["name"]]
    lanes.setdefault(locks[0], []).append(test["name"])
for names in lanes.values():
    print("^(" + "|".join(names) + ")$")
' "$only")
done
((${#programs[@]})) || { echo "soak: no test programs found" >&2; exit 1; }

# One program's runs, one after another; its counts go to $out/<build>/<program>.counts.
soak_program() {
  local preset=$1 lane=$2 passed=0 failed=0 run name
  name=$(sed -E 's/^\^\((.*)\)\$$/\1/; s/\|/+/g' <<<"$lane")
  mkdir -p "$out/$preset"
  for run in $(seq "$runs"); do
    if ctest --test-dir "build/$preset" -R "$lane" --output-on-failure \
      >"$out/$preset/$name.$run.log" 2>&1; then
      passed=$((passed + 1))
      rm -f "$out/$preset/$name.$run.log"
    else
      failed=$((failed + 1))
    fi
  done
  echo "$passed $failed" >"$out/$preset/$name.counts"
  printf 'soak: %-14s %-30s passed %3d, failed %3d\n' "$preset" "$name" "$passed" "$failed"
}

start=$SECONDS
running=0
soaks=()
for program in "${programs[@]}"; do
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
  # shellcheck disable=SC2086
  soak_program $program &
  soaks+=($!)
  running=$((running + 1))
done
# The programs' runs, not the helpers, which run until they are stopped.
for pid in "${soaks[@]}"; do
  wait "$pid" || true
done
stop_helpers

echo
echo "soak: $runs runs each, load $load, $((SECONDS - start)) s:"
status=0
for program in "${programs[@]}"; do
  read -r preset lane <<<"$program"
  name=$(sed -E 's/^\^\((.*)\)\$$/\1/; s/\|/+/g' <<<"$lane")
  read -r passed failed <"$out/$preset/$name.counts"
  printf '  %-14s %-30s passed %3d, failed %3d\n' "$preset" "$name" "$passed" "$failed"
  ((failed == 0)) || status=1
done
for log in "$out"/*/*.log; do
  [[ -f $log ]] || continue
  echo
  echo "== $log"
  # The failed cases with their messages, or the end of the output when no case said why.
  grep -E -B2 -A6 ': Failure$|^\[  FAILED  \]|Timeout|Exception|exited with' "$log" || tail -n 30 "$log"
done
exit $status
