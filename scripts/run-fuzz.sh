#!/bin/sh
# Builds the form fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer), writes a seed corpus from builder forms and
# fuzzes each for a bounded time: the form reader with the draw-order walk,
# then the form exports on a PDF job. Fails when a fuzzer finds a crash, a
# leak, a hang or an oversized allocation.
#   FUZZ_SECONDS (default 30 per target), FUZZ_BUILD_DIR (default build-fuzz)
set -e
cd "$(dirname "$0")/.."
SECONDS_TO_RUN="${FUZZ_SECONDS:-30}"
OUT="${FUZZ_BUILD_DIR:-build-fuzz}"
CXX="${CXX_FUZZ:-clang++}"
mkdir -p "$OUT/corpus" "$OUT/corpus-file" "$OUT/artifacts" "$OUT/engine"

FLAGS="-std=c++20 -g -O1 -Iengine -Iinclude -Itests"
SANITIZE="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
DEPS="cairo cairo-pdf freetype2 fontconfig harfbuzz zlib"

# Target 1: the reader alone.
"$CXX" $FLAGS $SANITIZE -fsanitize=fuzzer -o "$OUT/form_loader_fuzz" tests/fuzz/form_loader_fuzz.cpp \
    engine/forms/form_loader.cpp engine/forms/form_layout.cpp engine/forms/form_walk.cpp

# Target 2: the whole engine behind the exports.
for src in engine/*/*.cpp; do
    echo "$src"
done | xargs -P 8 -I {} sh -c '"$0" $1 $2 -fsanitize=fuzzer-no-link -DKB_BUILDING_ENGINE=1 $3 -c {} \
    -o "$4/engine/$(echo {} | tr / _).o"' "$CXX" "$FLAGS" "$SANITIZE" "$(pkg-config --cflags $DEPS)" "$OUT"
"$CXX" $FLAGS $SANITIZE -fsanitize=fuzzer -o "$OUT/form_file_fuzz" tests/fuzz/form_file_fuzz.cpp \
    "$OUT"/engine/*.o $(pkg-config --libs $DEPS) -lcups -lpthread

"$CXX" $FLAGS -o "$OUT/make_seeds" tests/fuzz/make_seeds.cpp tests/support/form_builder.cpp
"$OUT/make_seeds" "$OUT/corpus"
cp "$OUT"/corpus/seed*.frm "$OUT/corpus-file/"

COMMON="-timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 -max_len=65536 -print_final_stats=1"
"$OUT/form_loader_fuzz" "$OUT/corpus" -max_total_time="$SECONDS_TO_RUN" $COMMON \
    -artifact_prefix="$OUT/artifacts/loader-"
# The exports report damaged records on standard error ("Draw Error"); the
# target's standard error is closed and sanitizer reports go to files.
ASAN_OPTIONS="log_path=$OUT/artifacts/asan" UBSAN_OPTIONS="log_path=$OUT/artifacts/ubsan:print_stacktrace=1" \
"$OUT/form_file_fuzz" "$OUT/corpus-file" -max_total_time="$SECONDS_TO_RUN" $COMMON -close_fd_mask=2 \
    -artifact_prefix="$OUT/artifacts/file-"
