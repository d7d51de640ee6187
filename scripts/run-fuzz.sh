#!/bin/sh
# Builds every fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer), writes the seed corpora and fuzzes each target
# for a bounded time. Fails when a fuzzer finds a crash, a leak, a hang or an
# oversized allocation.
#   FUZZ_SECONDS (default 30 per target), FUZZ_BUILD_DIR (default build-fuzz)
set -e
cd "$(dirname "$0")/.."
SECONDS_TO_RUN="${FUZZ_SECONDS:-30}"
OUT="${FUZZ_BUILD_DIR:-build-fuzz}"

CC=clang CXX=clang++ cmake -S . -B "$OUT" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKB_SANITIZE=ON -DKB_BUILD_FUZZ=ON -DKB_BUILD_TESTS=OFF >/dev/null
# Only the fuzz targets: the shared library is not built with libFuzzer.
cmake --build "$OUT" -j"$(nproc)" --target kb_fuzzers

SEEDS="$OUT/seeds"
rm -rf "$SEEDS" "$OUT/artifacts"
mkdir -p "$SEEDS/forms" "$OUT/artifacts"
"$OUT/tests/fuzz/make_seeds" "$SEEDS/forms"
mkdir -p "$SEEDS/images/bmp" "$SEEDS/images/png" "$SEEDS/images/jpeg" "$SEEDS/images/tiff"
ASAN_OPTIONS=detect_leaks=0 "$OUT/tests/fuzz/image_seeds" "$SEEDS/images"
mkdir -p "$SEEDS/fonts"
ASAN_OPTIONS=detect_leaks=0 "$OUT/tests/fuzz/font_seeds" "$SEEDS/fonts"

COMMON="-timeout=10 -rss_limit_mb=4096 -malloc_limit_mb=2048 -max_len=65536"
for fuzzer in "$OUT"/tests/fuzz/*_fuzz; do
    name=$(basename "$fuzzer")
    corpus="$OUT/corpus/$name"
    mkdir -p "$corpus"
    case "$name" in
        form_*) cp "$SEEDS"/forms/* "$corpus/" ;;
        image_*_fuzz) kind=${name#image_}; kind=${kind%_fuzz}; cp "$SEEDS/images/$kind"/* "$corpus/" ;;
        truetype_*) cp "$SEEDS"/fonts/* "$corpus/" ;;
    esac
    # The external-character reader is small: a short run covers it.
    seconds="$SECONDS_TO_RUN"
    case "$name" in
        external_glyph_fuzz) if [ "$seconds" -gt 10 ]; then seconds=10; fi ;;
    esac
    # Checked-in seeds of a target, if it has any.
    if [ -d "tests/fuzz/seeds/$name" ]; then cp tests/fuzz/seeds/"$name"/* "$corpus/"; fi
    # Every input of the collection player prints its pages: a short run.
    if [ "$name" = collection_reader_fuzz ] && [ "$seconds" -gt 15 ]; then seconds=15; fi
    echo "== $name for ${seconds}s"
    # Damaged inputs are reported on standard error by design ("Draw Error");
    # the target's standard error is closed and sanitizer reports go to files.
    ASAN_OPTIONS="log_path=$OUT/artifacts/$name-asan" LSAN_OPTIONS="suppressions=$(pwd)/tests/fuzz/lsan.supp" \
    UBSAN_OPTIONS="log_path=$OUT/artifacts/$name-ubsan:print_stacktrace=1:halt_on_error=1" \
    "$fuzzer" "$corpus" -max_total_time="$seconds" $COMMON -close_fd_mask=2 \
        -artifact_prefix="$OUT/artifacts/$name-" >"$OUT/$name.log" 2>&1 || {
        echo "$name found a fault:"; tail -40 "$OUT/$name.log"
        cat "$OUT"/artifacts/"$name"-*san* 2>/dev/null | head -60; exit 1; }
    grep -E "^Done [0-9]+ runs" "$OUT/$name.log" || true
    if ls "$OUT"/artifacts/"$name"-*san* >/dev/null 2>&1; then
        echo "$name: sanitizer report"; cat "$OUT"/artifacts/"$name"-*san* | head -60; exit 1
    fi
done
echo "fuzzing found nothing"
