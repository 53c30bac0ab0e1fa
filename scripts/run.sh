#!/usr/bin/env bash
# Installs what is missing, builds Pendrel and starts its window.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/deps.sh"
pendrel_need_packages "${PENDREL_BUILD_PACKAGES[@]}"
cmake -S "$root" -B "$root/build" -G Ninja -DPENDREL_TESTS=OFF -DPENDREL_BENCH=OFF >/dev/null
cmake --build "$root/build" --target pendrel
exec "$root/build/app/pendrel" "$@"
