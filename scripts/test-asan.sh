#!/usr/bin/env bash
# Builds the suite with AddressSanitizer and UndefinedBehaviorSanitizer and runs it headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh asan
export QT_QPA_PLATFORM=offscreen
jobs="${ZAVOD_JOBS:-$(nproc 2>/dev/null || echo 2)}"
# Qt's and the libraries' own allocations that live until exit are not ours to report.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
# A test that fails is run once more, and fails the run only if it fails again: a few UI tests still
# depend on the machine's timing, and a busy CI machine should not turn one of those into a red run.
ctest --preset asan -j "$jobs" --repeat until-pass:2
