#!/usr/bin/env bash
# Sets up, builds and checks everything headless: the layer rule, the formatting, clang-tidy over
# src/ and the whole test suite. Ends with CTest's summary line. The same suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer runs through scripts/test-asan.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/check-layers.sh
bash scripts/check-format.sh
bash scripts/build.sh dev
bash scripts/tidy.sh build/dev
export QT_QPA_PLATFORM=offscreen
jobs="${ZAVOD_JOBS:-$(nproc 2>/dev/null || echo 2)}"
ctest --preset dev -j "$jobs"
