#!/bin/sh
# Remakes engine/draw/builtin_textures_{data,table}.inc from tools/texture_gen.cpp.
# Usage: tools/make_textures.sh <build folder with libkbrapi101.so>
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
lib=$(dirname "$(find "$build" -name 'libkbrapi101.so' | head -n 1)")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A sanitizer build of the library needs the generator built the same way.
san=""
if ldd "$lib/libkbrapi101.so" | grep -q libasan; then san="-fsanitize=address,undefined"; fi
c++ -std=c++20 -O2 $san -I"$root/include" "$root/tools/texture_gen.cpp" -o "$work/texture_gen" \
    -L"$lib" -lkbrapi101 -Wl,-rpath,"$lib"
"$work/texture_gen" "$work" "$root/engine/draw/builtin_textures_data.inc" \
    "$root/engine/draw/builtin_textures_table.inc"
