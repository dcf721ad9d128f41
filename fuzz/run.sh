#!/usr/bin/env bash
# Builds the fuzz targets with clang (address and undefined-behaviour
# sanitizers, the core instrumented for coverage) in build-fuzz, writes their
# seed corpora, and runs each target for a bounded time. Fails on a finding.
# TARVO_FUZZ_SECONDS sets the time per target (default 25), TARVO_FUZZ_JOBS the
# parallel compile jobs (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${TARVO_FUZZ_SECONDS:-25}"
build=build-fuzz
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
mkdir -p "$build"
log="$build/fuzz-build.log"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DTARVO_FUZZ=ON -DTARVO_TESTS=OFF -DTARVO_BENCH=OFF >"$log" 2>&1 || { cat "$log"; exit 1; }
cmake --build "$build" --target tarvo_fuzz --parallel "${TARVO_FUZZ_JOBS:-$(nproc)}" >>"$log" 2>&1 ||
  { tail -50 "$log"; exit 1; }

bin="$build/stage/bin"
seeds="$build/fuzz-seeds"
rm -rf "$seeds"
"$bin/tarvo-fuzz-seeds" "$seeds"

for target in archives tga ms3d cardata gltf plist plisttext; do
  corpus="$build/fuzz-corpus/$target"
  findings="$build/fuzz-findings/$target"
  mkdir -p "$corpus" "$findings"
  log="$build/fuzz-$target.log"
  # a single allocation above 256 MB from inputs of a few kilobytes is a finding too
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$bin/tarvo-fuzz-$target" -max_total_time="$seconds" -malloc_limit_mb=256 -rss_limit_mb=2048 \
    -timeout=10 -print_final_stats=0 -artifact_prefix="$findings/" "$corpus" "$seeds/$target" >"$log" 2>&1; then
    echo "fuzz $target: $(grep -Eo '#[0-9]+' "$log" | tail -1 | tr -d '#') runs in ${seconds}s, no finding"
  else
    tail -60 "$log"
    echo "fuzz $target: FINDING (reproducer in $findings/, log in $log)"
    exit 1
  fi
done
