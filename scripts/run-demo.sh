#!/usr/bin/env bash
# Installs what is missing, builds the demo and runs it: in a window when
# there is a display, headless otherwise (frames and audio go to files).
# Arguments are passed to the demo.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cd "$root"
cmake --preset default
cmake --build --preset default --target example_demo
exec "$root/build/default/examples/example_demo" "$@"
