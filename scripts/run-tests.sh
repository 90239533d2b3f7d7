#!/usr/bin/env bash
# Installs what is missing, builds everything with the given preset
# (default: "default") and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-default}
"$root/scripts/install-deps.sh"
cd "$root"
cmake --preset "$preset" -DORVANE_BUILD_TESTS=ON ${ORVANE_CMAKE_ARGS:-}
cmake --build --preset "$preset"
ctest --preset "$preset"
