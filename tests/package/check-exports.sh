#!/bin/sh
# Fails when the shared library exports a name outside the library's own
# namespace (and the C++ runtime's template instantiations): anything of
# SDL, FFmpeg, FluidSynth, or a platform entry point.
set -eu
lib=$1
symbols=$(nm -D --defined-only "$lib" | awk '{print $3}')
foreign=$(printf '%s\n' "$symbols" | grep -E '^(SDL_|av|sws_|swr_|fluid_|new_fluid|delete_fluid|CoCreateInstance|mmio|joy|GetAsyncKeyState|WMC)' || true)
outside=$(printf '%s\n' "$symbols" | c++filt | grep -vE '^(Orvane::|typeinfo for Orvane::|typeinfo name for Orvane::|vtable for Orvane::|VTT for Orvane::|non-virtual thunk to Orvane::|virtual thunk to Orvane::|guard variable for Orvane::|std::|typeinfo for std::|typeinfo name for std::|vtable for std::|void std::|bool std::|__gnu_cxx::|std::__cxx11::basic_string<.*> __gnu_cxx::|_edata$|_end$|__bss_start$|_init$|_fini$)' || true)
status=0
if [ -n "$foreign" ]; then echo "exported names of the components or the platform:"; echo "$foreign"; status=1; fi
if [ -n "$outside" ]; then echo "exported names outside Orvane::"; echo "$outside"; status=1; fi
[ $status -eq 0 ] && echo "$(printf '%s\n' "$symbols" | wc -l) exported names, all the library's own"
exit $status
