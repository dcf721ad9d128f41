#!/usr/bin/env bash
# Installs the dependencies and the test stack, fuzzes the readers, runs the
# test suite under the sanitizers, then builds everything as shipped (every
# warning an error), runs the whole suite and checks that configuring again
# with nothing changed rebuilds nothing.
# The fuzzing and the tests get a temporary folder of their own: anything of
# Tarvo's left in it afterwards fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --test
scratch="$(mktemp -d "${TMPDIR:-/tmp}/tests-XXXXXX")"
# open to every user as /tmp is: the tests run xscreensaver and sway as an
# unprivileged user in folders below it
chmod 1777 "$scratch"
export TMPDIR="$scratch"
bash fuzz/run.sh
bash scripts/sanitize.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVO_TESTS=ON -DTARVO_BENCH=ON -DTARVO_WERROR=ON
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"
bash scripts/check-rebuild.sh build
left="$(find "$scratch" -mindepth 1 -maxdepth 1 -name 'tarvo*' -printf '%f\n')"
if [ -n "$left" ]; then
  printf 'left in the temporary folder by the tests or fuzz targets:\n%s\n' "$left"
  exit 1
fi
rm -rf "$scratch"
