#!/usr/bin/env bash
# Runs the whole suite of one built preset (default: asan) headless. A test that fails is run once
# more, and fails the run only if it fails again; every test that needed its second run is named
# after the summary with its first failure, since each of those is a timing fault to fix.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-asan}"
export QT_QPA_PLATFORM=offscreen
jobs="${ZAVOD_JOBS:-$(nproc 2>/dev/null || echo 2)}"
# Qt's and the libraries' own allocations that live until exit are not ours to report.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

results="$PWD/build/$preset/suite-results"
rm -rf "$results"
mkdir -p "$results"
first=0
ctest --preset "$preset" -j "$jobs" --output-junit "$results/first.xml" || first=$?
second=0
if ((first != 0)); then
    echo "run-suite: running the failed tests once more"
    ctest --preset "$preset" -j "$jobs" --rerun-failed --output-junit "$results/second.xml" || second=$?
fi
python3 - "$results" <<'PY'
import os, sys
import xml.etree.ElementTree as ET

folder = sys.argv[1]

def cases(name):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return {}
    found = {}
    for case in ET.parse(path).getroot().iter("testcase"):
        status = case.get("status", "run")
        failed = status == "fail" or case.find("failure") is not None
        if status in ("disabled", "notrun") and not failed:
            continue
        found[case.get("name")] = (failed, case.findtext("system-out") or "")
    return found

first, second = cases("first.xml"), cases("second.xml")
failed = [n for n, (f, _) in first.items() if f and (n not in second or second[n][0])]
retried = [n for n, (f, _) in first.items() if f and n in second and not second[n][0]]
if retried:
    print(f"run-suite: {len(retried)} tests passed only on their second run:")
    for name in sorted(retried):
        out = first[name][1].strip().splitlines()
        print(f"  {name}; its first failure:")
        for line in out[-15:]:
            print(f"    {line}")
print(f"suite: {len(first) - len(failed)} passed, {len(failed)} failed")
PY
if ((first != 0 && second != 0)); then
    exit 1
fi
