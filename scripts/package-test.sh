#!/usr/bin/env bash
# Installs the library into a scratch prefix, once shared (from the default
# build, which must exist) and once static (built here), and runs the
# package test (tests/package) against each prefix, as a separate project
# that knows only the prefix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work="$root/build/package"
rm -rf "$work"
mkdir -p "$work"

run_package_test() {
  local kind=$1 prefix=$2 pcflags=$3
  cmake -S "$root/tests/package" -B "$work/$kind-test" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DORVANE_PREFIX="$prefix" -DORVANE_PKG_CONFIG_FLAGS="$pcflags"
  cmake --build "$work/$kind-test"
  ctest --test-dir "$work/$kind-test" --output-on-failure
}

cmake --install "$root/build/default" --prefix "$work/shared"
run_package_test shared "$work/shared" ""

cmake -S "$root" -B "$work/static-build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_SHARED_LIBS=OFF \
  -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_BENCH=OFF -DORVANE_BUILD_EXAMPLES=OFF ${ORVANE_CMAKE_ARGS:-}
cmake --build "$work/static-build" --target orvane orvane_testing
cmake --install "$work/static-build" --prefix "$work/static"
run_package_test static "$work/static" "--static"
