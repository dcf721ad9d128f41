#!/usr/bin/env bash
# Builds the fuzz targets with clang (address and undefined-behaviour
# sanitizers, the core instrumented for coverage) in build-fuzz, writes their
# seed corpora, and runs each target over its seeds and the committed
# regression inputs (fuzz/regressions/TARGET: every input that once failed),
# then mutates for a bounded time. Fails on a finding.
#
# The same commit fuzzes the same way on every run: each target starts from
# a fixed -seed over a corpus made fresh for the run (a slow input found once
# is not replayed on every later run of one machine), so what it tries
# depends only on the code and how long it may try.
#
# TARVO_FUZZ_SECONDS sets the mutation time per target (default 15),
# TARVO_FUZZ_SEED the random seed (default 1; 0 lets libFuzzer pick a fresh
# one, for a longer run by hand), TARVO_FUZZ_JOBS the parallel compile jobs
# (default: one per core), TARVO_FUZZ_PARALLEL the targets run at once
# (default 2).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${TARVO_FUZZ_SECONDS:-15}"
seed="${TARVO_FUZZ_SEED:-1}"
build=build-fuzz
source fuzz/flags.sh
mkdir -p "$build"
log="$build/fuzz-build.log"

cmake -S . -B "$build" "${sanitizer_cmake[@]}" -DTARVO_TESTS=OFF >"$log" 2>&1 || { cat "$log"; exit 1; }
cmake --build "$build" --target tarvo_fuzz --parallel "${TARVO_FUZZ_JOBS:-$(nproc)}" >>"$log" 2>&1 ||
  { tail -50 "$log"; exit 1; }

bin="$build/stage/bin"
seeds="$build/fuzz-seeds"
rm -rf "$seeds" "$build/fuzz-corpus" "$build/fuzz-findings"
"$bin/tarvo-fuzz-seeds" "$seeds"

# fuzz TARGET [MALLOC_LIMIT_MB] [MUTATE] [EXTRA...]: runs one target over its
# seeds and regression inputs, then (unless MUTATE is "replay") mutates for
# the bounded time, as many at once as TARVO_FUZZ_PARALLEL says (default 2: CI
# has two cores). A single allocation above the limit (256 MB unless given)
# from inputs of a few kilobytes is a finding too. finish waits for the last.
parallel="${TARVO_FUZZ_PARALLEL:-2}"
failed=0
run_one() {
  local target="$1" malloc="$2" mutate="$3"
  shift 3
  local corpus="$build/fuzz-corpus/$target" findings="$build/fuzz-findings/$target" log="$build/fuzz-$target.log"
  local inputs=("$corpus" "$seeds/$target")
  [ -d "fuzz/regressions/$target" ] && inputs+=("fuzz/regressions/$target")
  local budget=(-max_total_time="$seconds")
  [ "$mutate" = replay ] && budget=(-runs=0)
  mkdir -p "$corpus" "$findings"
  if "$bin/tarvo-fuzz-$target" "${budget[@]}" -seed="$seed" -malloc_limit_mb="$malloc" -rss_limit_mb=2048 \
    -timeout=10 -print_final_stats=0 -artifact_prefix="$findings/" "$@" "${inputs[@]}" >"$log" 2>&1; then
    if [ "$mutate" = replay ]; then
      echo "fuzz $target: every seed and regression input ran, no finding"
    else
      echo "fuzz $target: $(grep -Eo '^Done [0-9]+ runs' "$log" | grep -Eo '[0-9]+') runs in ${seconds}s, no finding"
    fi
  else
    tail -60 "$log"
    echo "fuzz $target: FINDING (reproducer in $findings/, log in $log)"
    return 1
  fi
}
fuzz() {
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || failed=1; done
  run_one "$@" &
}
finish() {
  while [ -n "$(jobs -rp)" ]; do wait -n || failed=1; done
  exit "$failed"
}

for target in archives tga painttga ms3d gltf plisttext; do
  fuzz "$target" 256 mutate
done
# the car seeds at and past the paint budget are 5 KB: room to grow beyond them
fuzz cardata 256 mutate -max_len=8192
# a catalogue nested 100,000 levels deep is one of the plist seeds
fuzz plist 256 mutate -max_len=1048576
# the readers of outside text
for target in settings selection desktop cmdline; do
  fuzz "$target" 256 mutate
done
# The picture decoder may allocate rows of up to 2^27 RGBA pixels (512 MiB)
# and no more. Tarvo's glue around libpng, giflib and libwebp is built for
# coverage and mutated; the libraries themselves are not.
for target in png gif webp; do
  fuzz "$target" 600 mutate
done
# SVG decodes in a decoder process under its processor-time bound, as in
# the product (see FuzzPicture.cpp): coverage cannot reach into that process,
# so mutation would be blind, and the target replays its inputs only.
fuzz svg 600 replay
finish
