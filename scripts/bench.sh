#!/usr/bin/env bash
# Builds the benchmark programs in the release preset, runs each one and prints its BENCH lines.
# An argument keeps only the programs and the measures whose name contains it:
#   bash scripts/bench.sh            every measure
#   bash scripts/bench.sh data_scan  the measures named data_scan...
# BENCH_JOBS limits the build's parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
filter="${1:-}"
bash scripts/install-deps.sh
export CCACHE_BASEDIR="$PWD"
if [[ ! -f build/release/build.ninja ]]; then
    cmake --preset release
fi
cmake --build build/release -j "${BENCH_JOBS:-$(nproc)}" --target zavod_bench
export QT_QPA_PLATFORM=offscreen
status=0
found=0
while IFS= read -r -d '' program; do
    name="$(basename "$program")"
    found=1
    # A program is run when its own name or any of its measures may match; its lines are filtered.
    if ! output="$("$program")"; then
        echo "$name failed" >&2
        status=1
    fi
    lines="$(grep '^BENCH ' <<<"$output" || true)"
    if [[ -n "$filter" && "$name" != *"$filter"* ]]; then
        lines="$(grep -F -- "$filter" <<<"$lines" || true)"
    fi
    [[ -n "$lines" ]] && echo "$lines"
done < <(find build/release/bench -type f -perm -u+x ! -name '*.so' ! -path '*/CMakeFiles/*' -print0 | sort -z)
if [[ $found -eq 0 ]]; then
    echo "no benchmark programs under build/release/bench" >&2
    exit 1
fi
exit $status
