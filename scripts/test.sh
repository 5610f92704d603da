#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite headless. Ends with CTest's summary line.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/check-layers.sh
bash scripts/build.sh dev
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc 2>/dev/null || echo 2)
ctest --preset dev -j "$jobs"
