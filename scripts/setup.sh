#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need (quietly, and only
# those that are missing), then configures and builds into build/.
# Usage: scripts/setup.sh [extra cmake -D options]
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-charts-dev qt6-pdf-dev libqt6sql6-sqlite libqt6svg6 libqt6opengl6-dev
  libqt6sql6-psql postgresql
  libpng-dev libjpeg-dev zlib1g-dev libdeflate-dev libxlsxwriter-dev libv4l-dev unzip
  libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
  fonts-liberation2 fonts-dejavu-core
  desktop-file-utils appstream xvfb xauth time
  fonts-crosextra-carlito
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
