#!/usr/bin/env bash
# Builds the benchmark programs in the release preset, runs each one and prints its BENCH and
# COMPARE lines, and on stderr the wall time of the build, of each program and of the whole run
# ("bench: <what> <seconds> s"). An argument keeps only the programs and the measures whose name
# contains it:
#   bash scripts/bench.sh            every measure
#   bash scripts/bench.sh data_scan  the measures named data_scan...
# The client programs the phone server benchmarks start (`*_client`) are not benchmarks themselves.
# BENCH_JOBS limits the build's parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
filter="${1:-}"
bash scripts/install-deps.sh
# Relative paths and no hashed working folder, so that every worktree shares one cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
if [[ ! -f build/release/build.ninja ]]; then
    cmake --preset release
fi
# Seconds since the run started, to one decimal place.
since() {
    local now
    now=$(date +%s%N)
    awk -v a="$1" -v b="$now" 'BEGIN { printf "%.1f", (b - a) / 1e9 }'
}
run_start=$(date +%s%N)
cmake --build build/release -j "${BENCH_JOBS:-$(nproc)}" --target zavod_bench
echo "bench: build $(since "$run_start") s" >&2
export QT_QPA_PLATFORM=offscreen
status=0
found=0
while IFS= read -r -d '' program; do
    name="$(basename "$program")"
    found=1
    # A program is run when its own name or any of its measures may match; its lines are filtered.
    program_start=$(date +%s%N)
    if ! output="$("$program")"; then
        echo "$name failed" >&2
        status=1
    fi
    echo "bench: $name $(since "$program_start") s" >&2
    lines="$(grep -E '^(BENCH|COMPARE) ' <<<"$output" || true)"
    if [[ -n "$filter" && "$name" != *"$filter"* ]]; then
        lines="$(grep -F -- "$filter" <<<"$lines" || true)"
    fi
    [[ -n "$lines" ]] && echo "$lines"
done < <(find build/release/bench -type f -perm -u+x ! -name '*.so' ! -name '*_client' ! -path '*/CMakeFiles/*' -print0 | sort -z)
echo "bench: total $(since "$run_start") s" >&2
if [[ $found -eq 0 ]]; then
    echo "no benchmark programs under build/release/bench" >&2
    exit 1
fi
exit $status
