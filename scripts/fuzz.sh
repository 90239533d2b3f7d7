#!/usr/bin/env bash
# Installs what is missing, builds the fuzz targets (the "fuzz" preset: Clang,
# in build/fuzz) and runs every fuzz_* target for SECONDS seconds each
# (default 60), one after another, headless.
#
# Each target starts from the seeds that make_fuzz_seeds writes from the
# tests' fixture builders, plus fuzz/seeds/<name>/ when that folder exists,
# and keeps what it finds new in build/fuzz/corpus/<name>/ for the next run.
# A crash, hang, leak or memory blow-up is written to
# build/fuzz/findings/<name>/ and makes the script fail once all have run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
"$root/scripts/install-deps.sh"
cd "$root"
cmake --preset fuzz ${ORVANE_CMAKE_ARGS:-} > /dev/null
cmake --build --preset fuzz

out=$root/build/fuzz
rm -rf "$out/seeds"
"$out/fuzz/make_fuzz_seeds" "$out/seeds"

failed=()
for target in "$out"/fuzz/fuzz_*; do
  name=$(basename "$target")
  short=${name#fuzz_}
  corpus=$out/corpus/$short
  findings=$out/findings/$short
  mkdir -p "$corpus" "$findings"
  seeds=()
  for dir in "$out/seeds/$short" "$root/fuzz/seeds/$short"; do
    if [ -d "$dir" ]; then seeds+=("$dir"); fi
  done
  log=$out/$name.log
  # -timeout: an input running longer is a hang; -rss_limit_mb: the memory
  # a single input may take (a larger allocation is a finding too).
  if env -u DISPLAY -u WAYLAND_DISPLAY "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" > "$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$name: ${runs:-?} inputs in ${seconds} s, clean"
  else
    echo "$name: FAILED (log: $log, inputs: $findings/)"
    grep -E "^==[0-9]+==ERROR|^SUMMARY|Test unit written|ALARM|out-of-memory|deadly signal" "$log" | head -8 || true
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}"
  exit 1
fi
