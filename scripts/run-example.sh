#!/bin/sh
# Installs the dependencies, builds the engine and runs the example programs.
set -e
cd "$(dirname "$0")/.."
if [ "$(id -u)" = 0 ]; then sh scripts/install-deps.sh; fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKB_BUILD_TESTS=OFF
cmake --build build -j"$(nproc)"
mkdir -p out
cd out && ../build/examples/kb_example && ../build/examples/kb_free_layout
