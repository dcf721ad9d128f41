#!/usr/bin/env bash
# Installs the dependencies, fuzzes the readers, runs the test suite under the
# sanitizers, then builds everything as shipped and runs the whole suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash fuzz/run.sh
bash scripts/sanitize.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"
