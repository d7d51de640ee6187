#!/bin/sh
# Builds the form reader's fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer), writes a seed corpus from builder forms and
# fuzzes for a bounded time. Fails when the fuzzer finds a crash, a leak, a
# hang or an oversized allocation.
#   FUZZ_SECONDS (default 60), FUZZ_BUILD_DIR (default build-fuzz)
set -e
cd "$(dirname "$0")/.."
SECONDS_TO_RUN="${FUZZ_SECONDS:-60}"
OUT="${FUZZ_BUILD_DIR:-build-fuzz}"
CXX="${CXX_FUZZ:-clang++}"
mkdir -p "$OUT/corpus" "$OUT/artifacts"

SOURCES="engine/forms/form_loader.cpp engine/forms/form_layout.cpp engine/forms/form_walk.cpp"
FLAGS="-std=c++20 -g -O1 -Iengine -Iinclude -Itests"
"$CXX" $FLAGS -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -o "$OUT/form_loader_fuzz" tests/fuzz/form_loader_fuzz.cpp $SOURCES
"$CXX" $FLAGS -o "$OUT/make_seeds" tests/fuzz/make_seeds.cpp tests/support/form_builder.cpp
"$OUT/make_seeds" "$OUT/corpus"

"$OUT/form_loader_fuzz" "$OUT/corpus" -max_total_time="$SECONDS_TO_RUN" -timeout=10 \
    -rss_limit_mb=2048 -malloc_limit_mb=512 -max_len=65536 \
    -artifact_prefix="$OUT/artifacts/" -print_final_stats=1
