#!/usr/bin/env bash
# Runs the whole suite of one built preset (default: asan) headless. A test process that fails is
# run once more, and fails the run only if it fails again; every case that needed its second run
# is named after the summary with its first failure, since each of those is a timing fault to fix.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-asan}"
export QT_QPA_PLATFORM=offscreen
# The suites' own zone, unless the caller asks for another one to shake out zone mistakes.
export TZ="${TZ:-UTC}"
jobs="${ZAVOD_JOBS:-$(nproc 2>/dev/null || echo 2)}"
# Qt's and the libraries' own allocations that live until exit are not ours to report. A smaller
# quarantine of freed memory still catches a use after free within the same case, and spares the
# processes most of the page faults of memory that is never reused (about a third of their time).
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0:quarantine_size_mb=32:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

# The cases' homes and databases live in memory where it can hold them: each database write ends
# in a sync, which a disk makes the processes wait for and memory does not.
if [[ -z ${TMPDIR:-} && -d /dev/shm && -w /dev/shm ]]; then
    TMPDIR="$(mktemp -d /dev/shm/zavod-suite-XXXXXX)"
    # Open to all as /tmp is: some cases run a program as another user on their folders.
    chmod 1777 "$TMPDIR"
    export TMPDIR
    trap 'rm -rf "$TMPDIR"' EXIT
fi

# Every test process writes its cases' results to cases/ (see tests/CMakeLists.txt).
results="$PWD/build/$preset/suite-results"
rm -rf "$results"
mkdir -p "$results"
first=0
ctest --preset "$preset" -j "$jobs" --output-junit "$results/first.xml" || first=$?
if [[ -d $results/cases ]]; then mv "$results/cases" "$results/first"; fi
second=0
if ((first != 0)); then
    echo "run-suite: running the failed test processes once more"
    ctest --preset "$preset" -j "$jobs" --rerun-failed --output-junit "$results/second.xml" || second=$?
    if [[ -d $results/cases ]]; then mv "$results/cases" "$results/second"; fi
fi
python3 scripts/suite-report.py "$results"
if ((first != 0 && second != 0)); then
    exit 1
fi
