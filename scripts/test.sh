#!/usr/bin/env bash
# The test command: every configuration built and tested whole by its workflow preset
# (CMakePresets.json), all of them side by side, each with its own build folder:
#   native           the platform-free core's tests (GCC, GoogleTest) and the sources' formatting
#   native-sanitize  the core's tests under AddressSanitizer and UndefinedBehaviorSanitizer
#   native-tsan      the core's tests under ThreadSanitizer (the Load's threads)
#   windows          spisator.exe cross-built with MinGW-w64's GCC: its imports, and every Windows
#                    test (program, UI, core, end to end) under Wine on Xvfb
#   windows-clang    the same program and tests built with clang++ for MinGW-w64
#   fuzz             the core's libFuzzer target, run for $SPISATOR_FUZZ_SECONDS (30) seconds
# Every Windows test program runs in a Wine prefix and on an Xvfb display of its own (see
# scripts/wine-run.sh), so the tests of a build run side by side and the two Windows builds share
# nothing. Each workflow's output goes to build/logs/<preset>.log; the end of it (ctest's summary)
# is printed when it ends, the whole log when it failed before its tests. Exits non-zero when
# anything failed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

# Each build and each ctest takes as many jobs as there are processors (of this process's
# affinity: `taskset -c 0,1 scripts/test.sh` runs on two).
jobs=$(nproc)
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs CTEST_PARALLEL_LEVEL=$jobs

workflows=(native native-sanitize native-tsan windows windows-clang fuzz)
logs=build/logs
mkdir -p "$logs"
start=$SECONDS
declare -A runs
# The two Windows suites run side by side, each program with a wineserver and an X server of its
# own: half the processors each keeps the programs to about one a processor, since their answer
# bounds are measured against an idle thread, not against a machine several times over loaded.
wine_jobs=$(((jobs + 1) / 2))
for workflow in "${workflows[@]}"; do
  case $workflow in
    windows*) parallel=$wine_jobs ;;
    *) parallel=$jobs ;;
  esac
  CTEST_PARALLEL_LEVEL=$parallel cmake --workflow --preset "$workflow" >"$logs/$workflow.log" 2>&1 &
  runs[$workflow]=$!
done
trap 'kill "${runs[@]}" 2>/dev/null || true' INT TERM

status=0
failed=()
for workflow in "${workflows[@]}"; do
  code=0
  wait "${runs[$workflow]}" || code=$?
  echo
  if grep -q '^Test project ' "$logs/$workflow.log"; then
    echo "==== $workflow: $logs/$workflow.log (tests)"
    sed -n '/^Test project /,$p' "$logs/$workflow.log"
  else
    echo "==== $workflow: $logs/$workflow.log"
    cat "$logs/$workflow.log"
  fi
  if ((code != 0)); then
    status=1
    failed+=("$workflow")
  fi
done

echo
if ((status == 0)); then
  echo "test: all ${#workflows[@]} workflows passed in $((SECONDS - start)) s"
else
  echo "test: FAILED: ${failed[*]} (of ${#workflows[@]} workflows, $((SECONDS - start)) s)" >&2
fi
exit $status
