#!/usr/bin/env bash
# Fails when a C++ file under src/, tests/ or bench/ differs from what clang-format-14 makes of
# it with the committed .clang-format. `clang-format-14 -i <file>` fixes one.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
    | xargs -0 -r clang-format-14 --dry-run --Werror
echo "clang-format: no changes needed"
