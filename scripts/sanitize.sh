#!/usr/bin/env bash
# Runs the whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer
# in the fuzz targets' clang build (build-fuzz, with fuzz/flags.sh), so after
# fuzz/run.sh only the tests and tools are compiled. Leaks count, except those
# of the libraries in scripts/lsan.supp; the build's own programs (resources,
# pictures) run under the same options. A test that cannot run under the
# sanitizers (an address-space limit) skips itself there.
set -euo pipefail
cd "$(dirname "$0")/.."
source fuzz/flags.sh
cmake -S . -B build-fuzz "${sanitizer_cmake[@]}" -DTARVO_TESTS=ON >/dev/null

# A library that unloads itself before the process ends (Mesa's driver once
# its last display is closed) leaves its leaks under "<unknown module>",
# where no suppression can name it: the run keeps every library loaded.
mkdir -p build-fuzz
keep="build-fuzz/keep-libraries-loaded.so"
printf 'int dlclose(void* handle) { (void)handle; return 0; }\n' > build-fuzz/keep-libraries-loaded.c
cc -shared -fPIC -o "$keep" build-fuzz/keep-libraries-loaded.c

export LD_PRELOAD="$PWD/$keep"
cmake --build build-fuzz
ctest --test-dir build-fuzz --output-on-failure -j "$(nproc)"
