#!/usr/bin/env bash
# Builds the Windows configuration and runs the benchmark programs under Wine on a virtual display,
# in a Wine prefix of their own. Each program measures the program's way and a bare baseline side
# by side in the same run, prints the figures, the ratios and whether each goal holds, and says
# by its exit status whether all of them do. The script fails when one benchmark does not hold.
#
#   scripts/bench.sh [load_bench] [clipboard_bench] [paint_bench] [empty_bench] [share_bench]
#                    (all by default; share_bench lists the FUSE share that
#                    scripts/fuse-share.sh mounts for it)
#   SPISATOR_BENCH_TIMEOUT=s   time limit of one benchmark (default 3600)
#   SPISATOR_BENCH_ARGS="..."  options given to every benchmark (--repeats N, --budget S, ...)
#   SPISATOR_BENCH_BUILD=dir   the build folder to build and run from (default build/windows), so
#                              a benchmark run can keep out of a build folder that is in use
set -euo pipefail
. "$(dirname "$0")/wine-env.sh"
"$(dirname "$0")/setup.sh"  # first: it installs tini, which the script goes on under
spisator_adopt_orphans "$@"
cd "$(dirname "$0")/.."

work=$(mktemp -d)
share=/tmp/fuse-spisator-bench-$$
trap 'scripts/fuse-share.sh stop "$share" >/dev/null 2>&1 || true; spisator_wine_cleanup; rm -rf "$work"' EXIT

benches=("$@")
((${#benches[@]})) || benches=(load_bench clipboard_bench paint_bench empty_bench share_bench)
limit=${SPISATOR_BENCH_TIMEOUT:-3600}
read -r -a SPISATOR_BENCH_ARGS <<<"${SPISATOR_BENCH_ARGS:-}"

build=${SPISATOR_BENCH_BUILD:-build/windows}
cmake --preset windows -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${benches[@]}"
# The programs run from a copy, so a build of the tree during the run does not change them midway.
mkdir -p "$work/bin"
for bench in "${benches[@]}"; do
  if [[ ! -f "$build/bench/$bench.exe" ]]; then
    echo "no such benchmark: $bench" >&2
    exit 1
  fi
  cp "$build/bench/$bench.exe" "$work/bin/"
done

spisator_wine_prefix "$work/prefix"
spisator_display
if [[ " ${benches[*]} " == *" share_bench "* ]]; then
  scripts/fuse-share.sh start "$share"
fi

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
memory=$(awk '/^MemTotal:/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)
echo "Spisator benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), built from commit $(git rev-parse --short HEAD 2>/dev/null || echo unknown) and the working tree"
echo "  machine  $(uname -srm)"
echo "  cpu      ${cpu:-unknown} x $(nproc)"
echo "  memory   $memory"
echo "  wine     $(wine --version 2>/dev/null || echo unknown)"
echo "  load     $(cut -d ' ' -f 1-3 /proc/loadavg) (1, 5, 15 min; other work on the machine skews the figures)"

status=0
summary=()
for bench in "${benches[@]}"; do
  exe=$work/bin/$bench.exe
  echo
  echo "################ $bench"
  start=$SECONDS
  rc=0
  spisator_wine_server
  timeout --kill-after=10 "$limit" wine "$exe" "${SPISATOR_BENCH_ARGS[@]}" || rc=$?
  # The program's exit status is its verdict: 0 every goal holds, 1 a goal does not, 2 it could
  # not run; timeout gives 124 (137 once it had to kill).
  case $rc in
    0) verdict="every goal holds" ;;
    1) verdict="a goal does not hold" ;;
    124 | 137) verdict="did not finish within $limit s" ;;
    *) verdict="could not run (exit status $rc)" ;;
  esac
  ((rc == 0)) || status=1
  summary+=("$bench: $verdict ($((SECONDS - start)) s; load average after it $(cut -d ' ' -f 1-3 /proc/loadavg))")
  # Let the prefix's processes end before the next program takes the single-instance marker.
  timeout 60 wineserver -w || true
done

echo
echo "################ summary"
printf '%s\n' "${summary[@]}"
exit $status
