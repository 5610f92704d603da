#!/usr/bin/env bash
# Sets up, builds and checks everything headless: the layer rule, the formatting, clang-tidy over
# src/, the whole test suite, then the same suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer. Ends with CTest's summary line of the sanitized run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/check-layers.sh
bash scripts/check-format.sh
bash scripts/build.sh dev
bash scripts/tidy.sh build/dev
export QT_QPA_PLATFORM=offscreen
jobs="${ZAVOD_JOBS:-$(nproc 2>/dev/null || echo 2)}"
# A test that fails is run once more, and fails the run only if it fails again: a few UI tests still
# depend on the machine's timing, and a busy CI machine should not turn one of those into a red run.
ctest --preset dev -j "$jobs" --repeat until-pass:2
bash scripts/test-asan.sh
