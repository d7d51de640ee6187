#!/bin/sh
# Installs the dependencies, builds the engine and runs the example programs.
set -e
cd "$(dirname "$0")/.."
# The packages are installed as root (through sudo where the script is not
# run as root); the build runs as the caller.
. scripts/as-root.sh
as_root sh scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKB_BUILD_TESTS=OFF
cmake --build build -j"$(nproc)"
mkdir -p out
cd out && ../build/examples/kb_example && ../build/examples/kb_free_layout
