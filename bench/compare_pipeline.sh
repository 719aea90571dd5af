#!/usr/bin/env bash
# Runs the shell pipeline a power user would reach for and the program's core
# on the same generated text, in one run, checks that both give the same
# ordered list, and prints the times, their ratio and the floor beside them.
# Usage: bench/compare_pipeline.sh [MEGABYTES] [BUILD_DIR]   (defaults: 100, build)
set -euo pipefail
cd "$(dirname "$0")/.."
megabytes=${1:-100}
build=${2:-build}
cmake --build "$build" --target pipeline_bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/pipeline_bench" make "$work/prose.txt" "$megabytes"

export LC_ALL=C
# The floor: what any reader of the file must spend, reading it and counting
# its lines, from the page cache as the others read it.
cat "$work/prose.txt" >/dev/null
start=$(date +%s.%N)
cat "$work/prose.txt" | wc -l >/dev/null
floor=$(echo "$(date +%s.%N) - $start" | bc)

# The delimiters: LF, CR, blank, ! " $ % ' ( ) * + , - . / 0-9 : ; ? and 0x92.
delimiters=$'\n\r !"$%\'()*+,./0123456789:;?\222-'
start=$(date +%s.%N)
tr -s "$delimiters" '\n' <"$work/prose.txt" | awk 'length($0) >= 5' | sort -f -s -u >"$work/pipeline.txt"
pipeline=$(echo "$(date +%s.%N) - $start" | bc)

start=$(date +%s.%N)
"$build/bench/pipeline_bench" run "$work/prose.txt" "$work/parole.txt"
parole=$(echo "$(date +%s.%N) - $start" | bc)

if cmp -s "$work/pipeline.txt" "$work/parole.txt"; then
  echo "same ordered list: $(wc -l <"$work/parole.txt") words"
else
  echo "the ordered lists differ" >&2
  exit 1
fi
printf '%s MB: pipeline %.2f s, parole %.2f s, %.1fx faster; floor (cat | wc -l) %.2f s: parole %.1fx the floor, pipeline %.1fx\n' \
  "$megabytes" "$pipeline" "$parole" "$(echo "$pipeline / $parole" | bc -l)" "$floor" \
  "$(echo "$parole / $floor" | bc -l)" "$(echo "$pipeline / $floor" | bc -l)"
