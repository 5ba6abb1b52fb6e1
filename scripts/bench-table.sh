#!/usr/bin/env bash
# Measures what one instance of every deliverable costs per sample and prints
# the Markdown table of bench/README.md: nanoseconds per sample (the median of
# the repetitions of deliverables_bench) and instructions per sample (one
# callgrind run of a fixed number of samples each), with the machine, the
# date and the build it was measured with.
#
#   scripts/bench-table.sh [--repetitions N] [--samples N] [--jobs N]
#
#   --repetitions N  timed repetitions per deliverable, the median reported
#                    (default 5)
#   --samples N      samples each callgrind run counts (default 44100)
#   --jobs N         parallel compile jobs and callgrind runs (default: the
#                    number of processors); the timed runs are one at a time
#
# Builds build/bench (Release, assertions off: the deliverables as users get
# them) and keeps its files there: deliverables_bench.csv, callgrind/. Needs
# valgrind. The table goes to standard output, progress to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."

repetitions=5
samples=44100
jobs=$(nproc)
usage() {
  echo "usage: scripts/bench-table.sh [--repetitions N] [--samples N] [--jobs N]" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] && [[ "$2" =~ ^[1-9][0-9]*$ ]] || usage
  case "$1" in
    --repetitions) repetitions=$2 ;;
    --samples) samples=$2 ;;
    --jobs) jobs=$2 ;;
    *) usage ;;
  esac
  shift 2
done
command -v valgrind >/dev/null || {
  echo "bench-table: valgrind is missing (scripts/setup.sh installs it)" >&2
  exit 1
}

build=build/bench
bench=$build/bench/deliverables_bench
echo "bench-table: building $build" >&2
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_ASSERTIONS=OFF \
  -DVX_BUILD_TESTS=OFF -DVX_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target deliverables_bench -j "$jobs" >/dev/null

# Cached files (the oscillator's wave tables) stay in the build folder; the
# timed run makes them, so the callgrind runs find them.
export VX_SYSTEM_DIR=$PWD/$build/system
mkdir -p "$VX_SYSTEM_DIR"

mapfile -t names < <("$bench" --benchmark_list_tests)
[ ${#names[@]} -gt 0 ] || { echo "bench-table: no deliverables found" >&2; exit 1; }

echo "bench-table: timing ${#names[@]} deliverables, $repetitions repetitions each" >&2
csv=$build/deliverables_bench.csv
"$bench" --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
  --benchmark_format=csv >"$csv" 2>/dev/null

echo "bench-table: counting instructions, $samples samples each" >&2
cg=$build/callgrind
rm -rf "$cg"
mkdir -p "$cg"
export bench cg samples
count_one() {
  valgrind --tool=callgrind --callgrind-out-file="$cg/$1.out" \
    --toggle-collect='*RunMeasuredSamples*' \
    "$bench" --callgrind-run="$1" --samples="$samples" >"$cg/$1.log" 2>&1 ||
    echo "bench-table: callgrind run of $1 failed (see $cg/$1.log)" >&2
}
export -f count_one
printf '%s\n' "${names[@]}" | xargs -P "$jobs" -I{} bash -c 'count_one "$1"' _ {}

# ns per sample of a row: 1e9 / items_per_second of its median (of the row
# itself for a single repetition, which has no aggregates), the column found
# by its header.
ns_per_sample() {
  awk -F, -v median="\"$1_median\"" -v single="\"$1\"" '
    NR == 1 { for (i = 1; i <= NF; ++i) if ($i == "items_per_second") col = i; next }
    ($1 == median || $1 == single) && col { printf "%.2f", 1e9 / $col; found = 1 }
    END { if (!found) printf "?" }' "$csv"
}
# Instructions per sample: the counted total over the samples.
instructions_per_sample() {
  [ -f "$cg/$1.out" ] || { printf "?"; return; }
  awk -v n="$samples" '/^totals:/ { printf "%.1f", $2 / n; found = 1 }
    END { if (!found) printf "?" }' "$cg/$1.out"
}

cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
compiler=$("$(cache CMAKE_CXX_COMPILER)" --version | head -n 1)
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)

echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on $cpu ($(nproc) processors);"
echo "$compiler, \`$(cache CMAKE_CXX_FLAGS) $(cache CMAKE_CXX_FLAGS_RELEASE)\`, assertions off;"
timed="the median of $repetitions timed runs"
[ "$repetitions" = 1 ] && timed="one timed run"
echo "$timed; callgrind over $samples samples."
echo
echo "| deliverable | ns/sample | instructions/sample |"
echo "|---|---:|---:|"
missing=0
for name in "${names[@]}"; do
  ns=$(ns_per_sample "$name")
  ir=$(instructions_per_sample "$name")
  [ "$ns" != "?" ] && [ "$ir" != "?" ] || missing=1
  echo "| $name | $ns | $ir |"
done
# A figure that could not be measured shows as "?" and fails the script.
exit "$missing"
