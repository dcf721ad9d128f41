#!/usr/bin/env bash
# Runs the test suite of a build folder N times (default 5) with every core
# busy, and reports each test that did not pass every time: a test that fails
# only on a loaded machine is a fault of ours. Also lists anything the runs
# left in their temporary folder. The logs of runs with a failure are kept
# in BUILD_FOLDER/flake-check/.
# Usage: scripts/flake-check.sh [BUILD_FOLDER (default build)] [N]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${2:-5}"
[ -f "$build/CTestTestfile.cmake" ] || { echo "flake-check: $build holds no built test suite" >&2; exit 2; }
cores="$(nproc)"

# one busy loop per core, at the tests' own priority, for the whole check
load=()
for _ in $(seq "$cores"); do
  (while :; do :; done) &
  load+=("$!")
done
scratch="$(mktemp -d "${TMPDIR:-/tmp}/tarvo-flake-XXXXXX")"
rm -rf "$build/flake-check"
trap 'kill "${load[@]}" 2>/dev/null || true; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/tmp"
chmod 755 "$scratch"
chmod 1777 "$scratch/tmp"  # as /tmp: some tests run programs as an unprivileged user below it

declare -A failures=()
for run in $(seq "$runs"); do
  TMPDIR="$scratch/tmp" ctest --test-dir "$build" -j "$cores" --output-on-failure >"$scratch/run-$run.log" 2>&1 || true
  summary="$(grep -E 'tests passed' "$scratch/run-$run.log" || echo 'no summary')"
  if ! grep -q '100% tests passed' "$scratch/run-$run.log"; then
    mkdir -p "$build/flake-check"
    cp "$scratch/run-$run.log" "$build/flake-check/run-$run.log"
  fi
  echo "flake-check: run $run of $runs: $summary"
  while read -r name; do
    [ -n "$name" ] && failures["$name"]=$(( ${failures["$name"]:-0} + 1 ))
  done < <(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (\(Failed\|Timeout\|SEGFAULT\|Subprocess aborted\|Exception\|Child aborted\|Not Run\)).*/\1/p' "$scratch/run-$run.log")
done

left="$(find "$scratch/tmp" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort)"
[ -n "$left" ] && printf 'flake-check: left in the temporary folder:\n%s\n' "$left"
if [ "${#failures[@]}" -eq 0 ]; then
  echo "flake-check: every test passed in all $runs runs with $cores cores busy"
  exit 0
fi
echo "flake-check: tests that did not pass every time ($runs runs, $cores cores busy):"
for name in "${!failures[@]}"; do echo "  ${failures[$name]} of $runs failed: $name"; done | sort
exit 1
