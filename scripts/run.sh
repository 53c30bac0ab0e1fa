#!/usr/bin/env bash
# Installs what is missing, builds Pendrel and starts its window. It builds in its own
# folder, build-run, without the tests, so it leaves the test command's folders alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/deps.sh"
pendrel_need_packages "${PENDREL_BUILD_PACKAGES[@]}"
cmake -S "$root" -B "$root/build-run" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPENDREL_SANITIZE=OFF -DPENDREL_TESTS=OFF -DPENDREL_BENCH=OFF -DPENDREL_FUZZ=OFF >/dev/null
cmake --build "$root/build-run"
exec "$root/build-run/app/pendrel" "$@"
