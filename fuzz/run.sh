#!/usr/bin/env bash
# Builds the fuzz targets with clang (address and undefined-behaviour
# sanitizers, the core instrumented for coverage) in build-fuzz, writes their
# seed corpora, and runs each target for a bounded time. Fails on a finding.
# TARVO_FUZZ_SECONDS sets the time per target (default 15), TARVO_FUZZ_JOBS the
# parallel compile jobs (default: one per core), TARVO_FUZZ_PARALLEL the
# targets run at once (default 2).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${TARVO_FUZZ_SECONDS:-15}"
build=build-fuzz
source fuzz/flags.sh
mkdir -p "$build"
log="$build/fuzz-build.log"

cmake -S . -B "$build" "${sanitizer_cmake[@]}" -DTARVO_TESTS=OFF >"$log" 2>&1 || { cat "$log"; exit 1; }
cmake --build "$build" --target tarvo_fuzz --parallel "${TARVO_FUZZ_JOBS:-$(nproc)}" >>"$log" 2>&1 ||
  { tail -50 "$log"; exit 1; }

bin="$build/stage/bin"
seeds="$build/fuzz-seeds"
rm -rf "$seeds"
"$bin/tarvo-fuzz-seeds" "$seeds"

# fuzz TARGET [MALLOC_LIMIT_MB]: starts one target for the bounded time, as
# many at once as TARVO_FUZZ_PARALLEL says (default 2: CI has two cores); a
# single allocation above the limit (256 MB unless given) from inputs of a few
# kilobytes is a finding too. finish waits for the last ones.
parallel="${TARVO_FUZZ_PARALLEL:-2}"
failed=0
run_one() {
  local target="$1" malloc="$2"
  local corpus="$build/fuzz-corpus/$target" findings="$build/fuzz-findings/$target" log="$build/fuzz-$target.log"
  mkdir -p "$corpus" "$findings"
  if "$bin/tarvo-fuzz-$target" -max_total_time="$seconds" -malloc_limit_mb="$malloc" -rss_limit_mb=2048 \
    -timeout=10 -print_final_stats=0 -artifact_prefix="$findings/" "$corpus" "$seeds/$target" >"$log" 2>&1; then
    echo "fuzz $target: $(grep -Eo '^Done [0-9]+ runs' "$log" | grep -Eo '[0-9]+') runs in ${seconds}s, no finding"
  else
    tail -60 "$log"
    echo "fuzz $target: FINDING (reproducer in $findings/, log in $log)"
    return 1
  fi
}
fuzz() {
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || failed=1; done
  run_one "$1" "${2:-256}" &
}
finish() {
  while [ -n "$(jobs -rp)" ]; do wait -n || failed=1; done
  exit "$failed"
}

for target in archives tga ms3d cardata gltf plist plisttext; do
  fuzz "$target"
done
# the readers of outside text
for target in settings selection desktop cmdline; do
  fuzz "$target"
done
# the picture decoder may allocate rows of up to 2^27 RGBA pixels (512 MiB) and no more
for target in png gif webp svg; do
  fuzz "$target" 600
done
finish
