#!/usr/bin/env bash
# Fails when a project #include runs against the layer order. Each folder
# may include its own layer and the layers below it:
#
#   base/                     the ground: counted-object basics, status
#                             codes, lifetime, exceptions, text
#   orvane/*/platform/        the declared platform          -> base
#   system/                   our implementation of it       -> platform, base
#   host/                     what a game hands the library  -> system, platform, base
#   orvane/ (the rest)        the library                    -> host, platform, base
#   testing/                  the test instrumentation       -> everything above
#
# Tests, benchmarks, examples and fuzz targets may include anything.
#
# The rasterizer (system/display/raster/) stands alone: it includes only
# its own headers, the standard library, Highway and the compiler's
# intrinsics, so that it builds and is tested without the device.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

layer_of() {
  case "$1" in
    base/*) echo base ;;
    orvane/platform/* | orvane/*/platform/*) echo platform ;;
    system/*) echo system ;;
    host/*) echo host ;;
    orvane/*) echo library ;;
    testing/*) echo testing ;;
    *) echo other ;;
  esac
}

allowed() {  # allowed <from layer> <to layer>
  case "$1:$2" in
    base:base) return 0 ;;
    platform:base | platform:platform) return 0 ;;
    system:base | system:platform | system:system) return 0 ;;
    host:base | host:platform | host:system | host:host) return 0 ;;
    library:base | library:platform | library:host | library:library) return 0 ;;
    testing:*) return 0 ;;
    *) return 1 ;;
  esac
}

status=0
while IFS= read -r file; do
  from=$(layer_of "$file")
  [ "$from" = other ] && continue
  while IFS= read -r included; do
    to=$(layer_of "$included")
    [ "$to" = other ] && continue
    if ! allowed "$from" "$to"; then
      echo "$file ($from) includes $included ($to)"
      status=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files '*.h' '*.cpp')

raster_allows() {  # raster_allows <quoted|angled> <included>
  case "$1:$2" in
    quoted:system/display/raster/*) return 0 ;;
    angled:hwy/* | angled:*intrin.h) return 0 ;;
    angled:*/* | angled:*.*) return 1 ;;
    angled:*) return 0 ;;  # a standard header
    *) return 1 ;;
  esac
}

while IFS= read -r file; do
  while IFS= read -r line; do
    kind=${line%% *}
    included=${line#* }
    if ! raster_allows "$kind" "$included"; then
      echo "$file (rasterizer) includes $included"
      status=1
    fi
  done < <(sed -n -e 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/quoted \1/p' \
                  -e 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/angled \1/p' "$file")
done < <(git ls-files 'system/display/raster/*.h' 'system/display/raster/*.cpp')
[ $status -eq 0 ] && echo "includes follow the layer order"
exit $status
