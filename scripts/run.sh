#!/usr/bin/env bash
# Builds and starts the program from the build tree (its program folder is build/bin).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
exec build/bin/taviron "$@"
