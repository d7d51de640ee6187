#!/bin/sh
# Builds the libFuzzer targets of the image readers (BMP, PNG, JPEG, TIFF)
# with clang and AddressSanitizer, seeds them with small valid images, and
# runs each for a bounded time (FUZZ_SECONDS, default 20).
#   scripts/run-image-fuzz.sh [work-folder]
set -e
cd "$(dirname "$0")/.."
ROOT=$(pwd)
WORK=${1:-$ROOT/build-fuzz-images}
SECONDS_EACH=${FUZZ_SECONDS:-20}
CXX=${CXX_FUZZ:-clang++}
mkdir -p "$WORK/obj"

DEPS="libjpeg libpng16 libtiff-4 zlib"
CFLAGS="-std=c++20 -g -O1 -fno-omit-frame-pointer -I$ROOT/include -I$ROOT/engine $(pkg-config --cflags $DEPS)"
LIBS="$(pkg-config --libs $DEPS)"

# The image codecs and the kernel part of the platform layer they call
# (WIN.INI answers come from the printer list, which they never need).
SOURCES=$(ls engine/draw/image_*.cpp engine/draw/dib_*.cpp engine/draw/bmp_*.cpp \
             engine/draw/jpeg_*.cpp engine/draw/png_*.cpp engine/draw/tiff_*.cpp \
             engine/platform/kernel_*.cpp 2>/dev/null | grep -v kernel_profile)
OBJECTS=""
for src in $SOURCES; do
  obj="$WORK/obj/$(echo "$src" | tr / _).o"
  $CXX $CFLAGS -fsanitize=fuzzer-no-link,address,undefined -c "$src" -o "$obj"
  OBJECTS="$OBJECTS $obj"
done

$CXX $CFLAGS -fsanitize=address,undefined tests/fuzz/image_seeds.cpp $OBJECTS $LIBS -o "$WORK/image_seeds"
for kind in bmp png jpeg tiff; do mkdir -p "$WORK/seeds/$kind" "$WORK/corpus/$kind"; done
ASAN_OPTIONS=detect_leaks=0 "$WORK/image_seeds" "$WORK/seeds"

status=0
for kind in bmp png jpeg tiff; do
  target="$WORK/image_${kind}_fuzz"
  $CXX $CFLAGS -fsanitize=fuzzer,address,undefined "tests/fuzz/image_${kind}_fuzz.cpp" $OBJECTS $LIBS -o "$target"
  echo "== fuzzing the $kind reader for ${SECONDS_EACH}s"
  if ! (cd "$WORK" && UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "$target" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=4096 \
        -print_final_stats=1 "corpus/$kind" "seeds/$kind" 2>"$WORK/$kind.log"); then
    echo "!! the $kind reader failed; see $WORK/$kind.log"
    status=1
  fi
  grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$WORK/$kind.log" | tail -2 || true
done
exit $status
