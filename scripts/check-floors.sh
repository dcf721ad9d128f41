#!/usr/bin/env bash
# Lists every include that runs up a floor of the house (platform, maths,
# image, data, world, scene, host, tools: each may use only those below it)
# and fails when there is one. Run by the test suite.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
floors=(platform maths image data world scene host tools)
declare -A rank
for i in "${!floors[@]}"; do rank[${floors[$i]}]=$i; done

found=0
for floor in "${floors[@]}"; do
  [ -d "$floor" ] || continue
  # file:line:#include "floor/Name.h"
  while IFS= read -r hit; do
    target=$(sed -E 's/^[^:]*:[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"/]+)\/.*/\1/' <<<"$hit")
    [ -n "${rank[$target]+set}" ] || continue
    if [ "${rank[$target]}" -gt "${rank[$floor]}" ]; then
      echo "$hit  ($floor includes $target, a floor above it)"
      found=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' "$floor" \
             --include='*.cpp' --include='*.h' || true)
done
if [ "$found" -ne 0 ]; then
  echo "includes that run up a floor: each floor uses only those below it" >&2
  exit 1
fi
echo "no include runs up a floor"
