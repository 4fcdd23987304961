#!/usr/bin/env bash
# Checks the formatting, then builds both configurations and runs every test: the core natively,
# under ASan/UBSan and under ThreadSanitizer, then the Windows build (program, UI and core tests)
# under Wine on a virtual display. The Windows program is built twice, with GCC and with clang
# (warnings as errors in both), and the Windows tests of both builds run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/setup.sh

# Formatting first, before anything is built: every C++ source against .clang-format; a file
# that clang-format would change fails the run (clang-format -i FILE fixes it).
find src tests testkit bench tools fuzz -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
  sort -z | xargs -0 clang-format --dry-run -Werror || {
  echo "test: formatting differs from .clang-format in the files above" >&2
  exit 1
}

jobs=$(nproc)
for preset in native native-sanitize native-tsan windows windows-clang; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

# The program runs alone on any Windows: it needs no DLL but the system's (as the release checks).
for build in windows windows-clang; do
  imports=$(scripts/check-imports.sh "build/$build/src/app/spisator.exe")
  echo "spisator.exe ($build) imports: $imports"
done

# The core's fuzz target, for a bounded time, on a copy of its corpus.
scripts/fuzz.sh "${SPISATOR_FUZZ_SECONDS:-30}"

. scripts/wine-env.sh
work=$(mktemp -d)
trap 'spisator_wine_cleanup; rm -rf "$work"' EXIT
spisator_wine_prefix "$work/prefix"
spisator_display

status=0
ctest --preset native -j "$jobs" || status=1
ctest --preset native-sanitize -j "$jobs" || status=1
ctest --preset native-tsan -j "$jobs" || status=1
# Windows tests share one display and one wineserver; they run one at a time.
ctest --preset windows || status=1
ctest --preset windows-clang || status=1
exit $status
