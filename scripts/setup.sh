#!/usr/bin/env bash
# Shared set-up for ./run and ./test: install the Debian packages we need (only those missing),
# then configure and build into build/.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

PACKAGES=(
  cmake ninja-build g++ ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-positioning-dev qt6-qpa-plugins libgl-dev libqt6sql6-sqlite
  nlohmann-json3-dev libbenchmark-dev
  libproj-dev proj-bin proj-data gdal-bin
  qt6-translations-l10n
  xvfb xauth fonts-dejavu-core fonts-noto-color-emoji
  python3-ephem
)

kv_install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then return 0; fi
  echo "Installing missing packages: ${missing[*]}"
  local SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
}

kv_build() {
  # compiler cache keyed on paths relative to the checkout (see CMakeLists.txt)
  export CCACHE_BASEDIR="$ROOT"
  local jobs
  jobs="$(nproc 2>/dev/null || echo 2)"
  if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  fi
  cmake --build "$BUILD_DIR" -j "$jobs"
}
