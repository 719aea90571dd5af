#!/usr/bin/env bash
# Runs each libFuzzer target for a while (default 60 s) from its committed
# seeds; fails on the first crash or broken invariant.
# Usage: scripts/fuzz.sh [SECONDS] [BUILD_DIR]   (BUILD_DIR configured with PAROLE_FUZZ=ON)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${2:-build-fuzz}
for target in lines words order editing packed_strings row_layout; do
  corpus=$(mktemp -d)
  cp fuzz/corpus/"$target"/* "$corpus"/
  echo "fuzzing $target for $seconds s"
  # A crashing input is kept in the build folder, never in the work tree.
  mkdir -p "$build/fuzz/crashes"
  "$build/fuzz/fuzz_$target" "$corpus" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/fuzz/crashes/$target-" 2>&1 | tail -n 6
  status=${PIPESTATUS[0]}
  rm -rf "$corpus"
  [ "$status" -eq 0 ] || { echo "fuzz_$target failed" >&2; exit 1; }
done
