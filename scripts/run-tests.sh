#!/bin/sh
# Installs the dependencies, builds the engine with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole test suite (the tests that
# need a build without the sanitizers first, in a plain build).
set -e
cd "$(dirname "$0")/.."
# The packages are installed as root (through sudo where the script is not
# run as root); the build runs as the caller.
. scripts/as-root.sh
as_root sh scripts/install-deps.sh
# The memory-failure tests need allocations that fail and return, which the
# address sanitizer does not give (it ends the process): they run in a plain
# build of the core tests.
cmake -S . -B build-plain -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKB_BUILD_TESTS=ON
cmake --build build-plain -j"$(nproc)" --target test_core
(cd build-plain && ctest --output-on-failure -R 'PageMemory\.')
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DKB_SANITIZE=ON -DKB_BUILD_TESTS=ON
cmake --build build-test -j"$(nproc)"
cd build-test
UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j"$(nproc)" --timeout 600
cd ..
# The fuzz targets, for a bounded time each (about five minutes in all).
FUZZ_SECONDS="${FUZZ_SECONDS:-20}" sh scripts/run-fuzz.sh
