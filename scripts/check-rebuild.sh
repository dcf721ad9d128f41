#!/usr/bin/env bash
# Configures a built folder again with nothing changed and fails when the
# build then finds anything to do: a configure step that rewrites a file
# relinks its targets on every run of scripts/run.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake -S . -B "$build" >/dev/null
output=$(cmake --build "$build" 2>&1)
if ! grep -q "no work to do" <<<"$output"; then
  echo "configuring $build again with nothing changed rebuilt:" >&2
  echo "$output" >&2
  exit 1
fi
