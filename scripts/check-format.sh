#!/usr/bin/env bash
# Checks every C++ source against .clang-format: a file that clang-format would change is named
# with the difference and fails the check (clang-format -i FILE fixes it). A test of the native
# build (label "format").
set -euo pipefail
cd "$(dirname "$0")/.."
find src tests testkit bench tools fuzz -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
  sort -z | xargs -0 clang-format --dry-run -Werror || {
  echo "format: formatting differs from .clang-format in the files above" >&2
  exit 1
}
echo "format: every source is formatted as .clang-format says"
