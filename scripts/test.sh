#!/usr/bin/env bash
# Sets up, builds and checks everything headless: the formatting, clang-tidy over src/, the whole
# test suite, then the suite again built with AddressSanitizer and UndefinedBehaviorSanitizer.
# Ends with CTest's summary line.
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
bash scripts/build.sh asan
# Qt's and the libraries' own allocations that live until exit are not ours to report.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
ctest --preset asan -j "$jobs"
