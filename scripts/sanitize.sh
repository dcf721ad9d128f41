#!/usr/bin/env bash
# Runs the whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer
# in the fuzz targets' clang build (build-fuzz, the flags fuzz/run.sh uses), so
# after fuzz/run.sh only the tests and tools are compiled. Leaks count, except
# those of the libraries in scripts/lsan.supp; the build's own programs
# (resources, pictures) run under the same options.
# Not part of CI: clang 14 refuses some C++17 that gcc accepts (a lambda
# capturing a structured binding), and a gcc sanitizer build of everything
# takes about a quarter of an hour on two cores.
set -euo pipefail
cd "$(dirname "$0")/.."
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DTARVO_FUZZ=ON -DTARVO_TESTS=ON -DTARVO_BENCH=OFF >/dev/null
cmake --build build-fuzz
ctest --test-dir build-fuzz --output-on-failure -j "$(nproc)"
