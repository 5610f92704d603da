#!/usr/bin/env bash
# Runs clang-tidy-14 with the committed .clang-tidy over every file under src/ that a build
# folder (default: build/dev) compiles, in parallel, and fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/dev}"
jobs="${ZAVOD_JOBS:-$(nproc 2>/dev/null || echo 2)}"
root="$PWD"

# The precompiled header flags are left out: clang-tidy parses each file by itself, so a file
# that only compiles thanks to the precompiled header shows here too.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$build/compile_commands.json" "$work/compile_commands.json" "$root/src/" <<'PY'
import json, shlex, sys
source, target, src = sys.argv[1:4]
entries = []
for entry in json.load(open(source)):
    if not entry["file"].startswith(src):
        continue
    args = shlex.split(entry["command"])
    kept = []
    i = 0
    while i < len(args):
        if args[i] == "-Xclang" and i + 1 < len(args) and args[i + 1] in ("-include-pch", "-include"):
            i += 4  # -Xclang -include-pch -Xclang <file>
            continue
        kept.append(args[i])
        i += 1
    entry["command"] = shlex.join(kept)
    entries.append(entry)
json.dump(entries, open(target, "w"), indent=1)
print(f"clang-tidy: {len(entries)} files")
PY

out="$work/tidy.log"
status=0
run-clang-tidy-14 -quiet -j "$jobs" -p "$work" -clang-tidy-binary clang-tidy-14 \
    "^${root}/src/" >"$out" 2>&1 || status=$?
# Findings are "file:line:col: warning|error:" lines (colours taken out); the run also fails on a
# file it cannot parse.
sed -i -r 's/\x1b\[[0-9;]*m//g' "$out"
if grep -E "^${root}/src/.*: (warning|error):" "$out" >/dev/null || ((status != 0)); then
    grep -vE "^(clang-tidy-14|[0-9]+ warnings? generated)" "$out" | head -200
    echo "clang-tidy: findings above"
    exit 1
fi
echo "clang-tidy: no findings"
