#!/usr/bin/env bash
# Installs the Debian packages that building, running or testing Pendrel needs and
# this machine lacks. Sourced by run.sh and test.sh; takes the list to check.
set -euo pipefail

pendrel_need_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# What every build needs.
PENDREL_BUILD_PACKAGES=(g++ cmake ninja-build qt6-base-dev libgl1-mesa-dev qt6-qpa-plugins
  fonts-dejavu-core xdg-utils pkg-config libtag1-dev gettext)
# What the test suite needs besides.
PENDREL_TEST_PACKAGES=(googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
  xvfb xauth desktop-file-utils man-db dpkg-dev qt6-translations-l10n lintian appstream libc-l10n
  clang-format zlib1g-dev)
# What scripts/startorder.sh, a maintainer's step, needs besides.
PENDREL_PROFILE_PACKAGES=(valgrind python3)
