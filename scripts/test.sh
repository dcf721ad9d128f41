#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs the whole test suite:
# the fuzz targets for a bounded time, the suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the suite in the ordinary build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash fuzz/run.sh

# The sanitizer run shares the fuzz targets' clang build, which already has
# both sanitizers: only the tests and tools are compiled again. Leaks count,
# except those of the libraries in scripts/lsan.supp.
cmake -S . -B build-fuzz -DTARVO_TESTS=ON >/dev/null
cmake --build build-fuzz
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" \
  ctest --test-dir build-fuzz --output-on-failure -j "$(nproc)"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"
