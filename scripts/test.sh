#!/usr/bin/env bash
# Sets up, builds and checks everything headless: the layer rule, the formatting, one build with
# AddressSanitizer and UndefinedBehaviorSanitizer (the asan preset, warnings as errors, the
# benchmark programs compiled but not run), clang-tidy over src/ on that build's compile commands
# (cached per unit), and the whole test suite on that build. Ends with the suite's summary line.
set -euo pipefail
cd "$(dirname "$0")/.."

phase_start=$SECONDS
phase() {
    echo "test.sh: $1 took $((SECONDS - phase_start)) s"
    phase_start=$SECONDS
}

bash scripts/install-deps.sh
phase "set-up"
bash scripts/check-layers.sh
bash scripts/check-format.sh
phase "checks"
bash scripts/build.sh asan
phase "build"
bash scripts/tidy.sh build/asan
phase "clang-tidy"
bash scripts/run-suite.sh asan
phase "suite"
