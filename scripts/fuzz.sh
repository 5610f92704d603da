#!/usr/bin/env bash
# Runs a libFuzzer program of the sanitized build for a while, for deeper runs than the test
# suite's bounded one. Inputs that break a property are written into the fixed corpus as
# crash-... files, and afterwards the inputs that reached code the fixed corpus did not reach
# are merged into it, so that the suite replays both from then on. Commit what it adds.
#   bash scripts/fuzz.sh stun_parse 60     one minute on the STUN codec
# FUZZ_JOBS limits the build's parallel jobs (default 3).
set -euo pipefail
cd "$(dirname "$0")/.."
name="${1:?usage: fuzz.sh <program> [seconds]}"
seconds="${2:-60}"
case "$name" in
stun_parse)
    folder=tests/relay
    seeds=stun_fuzz_seeds
    ;;
*)
    echo "fuzz.sh: no fuzzing program named $name" >&2
    exit 2
    ;;
esac
corpus="$folder/stun_corpus"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
[[ -f build/asan/build.ninja ]] || cmake --preset asan
cmake --build build/asan -j "${FUZZ_JOBS:-3}" --target "fuzz_$name" "$seeds"
program="build/asan/$folder/fuzz_$name"
if [[ ! -x "$program" ]]; then
    echo "fuzz.sh: $program was not built (is libclang-rt-14-dev installed?)" >&2
    exit 1
fi
work="build/asan/fuzz/$name"
mkdir -p "$work" "$corpus"
"build/asan/$folder/$seeds" "$work"
status=0
"$program" -max_total_time="$seconds" -max_len=1500 -artifact_prefix="$corpus/" "$work" "$corpus" || status=$?
"$program" -merge=1 "$corpus" "$work" 2>/dev/null
echo "fuzz.sh: $(find "$corpus" -type f | wc -l) inputs in $corpus"
exit $status
