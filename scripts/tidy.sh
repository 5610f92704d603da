#!/usr/bin/env bash
# Runs clang-tidy-14 with the committed .clang-tidy over every file under src/ that a build
# folder (default: build/asan) compiles, in parallel, and fails on any finding. A unit whose
# preprocessed text, flags, .clang-tidy and clang-tidy version match an earlier clean check is
# not checked again; the results are kept under the user's cache folder (zavod-pos/clang-tidy).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/asan}"
jobs="${ZAVOD_JOBS:-$(nproc 2>/dev/null || echo 2)}"
python3 scripts/tidy-cached.py "$build" "$jobs"
