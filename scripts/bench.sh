#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks (default preset), runs
# each once and prints one table of every figure with the date, the CPU and
# the load it was measured under, then whether each target is met.
# BENCH_REPETITIONS sets the repetitions of each figure (at least 5).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cd "$root"
cmake --preset default -DORVANE_BUILD_BENCH=ON ${ORVANE_CMAKE_ARGS:-} >/dev/null
# Every benchmark but the soak, which measures growth over many cycles
# rather than speed and has a section of its own.
targets=$(cmake --build build/default --target help | sed -n 's/^\(bench_[A-Za-z0-9_]*\):.*/\1/p' | grep -v '^bench_soak$')
# shellcheck disable=SC2086
cmake --build build/default --target $targets >/dev/null
output=$(mktemp)
trap 'rm -f "$output"' EXIT

cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on $cpu, $(nproc) cores"
echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for target in $targets; do
  echo "running $target" >&2
  "build/default/bench/$target" >>"$output"
done
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| figure | median | unit | spread |"
echo "|---|---|---|---|"
# The fitted costs have a line of their own in the paired section below.
grep -E '^[A-Za-z0-9_.]+ [-0-9.]+ [^ ]+' "$output" | grep -v 'fixed_ns_per_sprite' |
  sed -E 's/^([^ ]+) ([^ ]+) ([^ ]+) ?\(?([^)]*)\)?$/| \1 | \2 | \3 | \4 |/'
echo
echo "| target | measured | goal | met |"
echo "|---|---|---|---|"
grep -E '^goal ' "$output" |
  sed -E 's/^goal ([^:]+): ([^ ]+) \(target ([^)]*)\) (.*)$/| \1 | \2 | \3 | \4 |/'
echo
echo "Figures paired with their peer, each with its goal:"
echo
echo '```'
grep -E 'ratio .*\(goal|fixed_ns_per_sprite|all_at_least' "$output" | grep -vE '^\|' || true
echo '```'
