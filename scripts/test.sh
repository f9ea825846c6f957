#!/usr/bin/env bash
# Builds everything, runs a short session of every fuzz target (clang build in build-fuzz/;
# TAVIRON_SKIP_FUZZ=1 leaves it out), then all tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [ -z "${TAVIRON_SKIP_FUZZ:-}" ]; then
  scripts/fuzz.sh
fi
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure --parallel "$(nproc)"
