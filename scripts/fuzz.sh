#!/usr/bin/env bash
# Builds the libFuzzer target of the core (preset "fuzz") and runs it for a while on a copy of the
# starting corpus in fuzz/corpus/, so the run leaves the repository as it was.
# Usage: scripts/fuzz.sh [seconds] [--binary FILE]
#   seconds        how long it runs (default $SPISATOR_FUZZ_SECONDS, else 30)
#   --binary FILE  run this core_fuzz as it is, building nothing (the fuzz build's ctest test,
#                  label "fuzz", runs it so; `cmake --workflow --preset fuzz` builds and runs it)
# Exits non-zero when the fuzzer finds a crash; the crashing input is kept in build/fuzz/crashes/,
# and `build/fuzz/fuzz/core_fuzz FILE` replays it (CORE_FUZZ_PRINT=1 shows what it decodes to).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${SPISATOR_FUZZ_SECONDS:-30}
binary=
while (($#)); do
  case $1 in
    --binary) binary=${2:-}; shift 2 || break ;;
    *) seconds=$1; shift ;;
  esac
done
if [[ ! $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh [seconds] [--binary FILE]" >&2
  exit 2
fi

if [[ -z $binary ]]; then
  scripts/setup.sh
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz
  binary=build/fuzz/fuzz/core_fuzz
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R fuzz/corpus "$work/corpus"
crashes=build/fuzz/crashes
mkdir -p "$crashes"

set +e
"$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$crashes/" "$work/corpus" 2>&1 | tee "$work/log"
status=${PIPESTATUS[0]}
set -e

# The last status line ("#N DONE cov: C ft: F corp: U/S ...") and the final stats.
last=$(grep -E '^#[0-9]+' "$work/log" | tail -n 1 || true)
field() {
  local value
  value=$(sed -nE "s/.* $1: ([^ ]+).*/\1/p" <<<"$last")
  echo "${value:-?}"
}
final_stat() {
  local value
  value=$(sed -nE "s/^stat::$1: *([0-9]+).*/\1/p" "$work/log" | tail -n 1)
  echo "${value:-?}"
}
summary="$(final_stat number_of_executed_units) executions in at most ${seconds} s"
summary+=" ($(final_stat average_exec_per_sec) exec/s),"
summary+=" coverage $(field cov) edges, $(field ft) features, corpus $(field corp),"
summary+=" peak RSS $(final_stat peak_rss_mb) MB"
if ((status == 0)); then
  echo "fuzz: clean: $summary"
else
  echo "fuzz: FAILED (exit $status): $summary" >&2
  grep -E '^(core_fuzz: rule violated|SUMMARY|artifact_prefix)' "$work/log" >&2 || true
fi
exit "$status"
