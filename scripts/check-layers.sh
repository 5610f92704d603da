#!/usr/bin/env bash
# Fails when the bottom layers include a subsystem: src/core and src/data may include only
# core, data and platform headers, so that every subsystem can build on them and none of them
# on a subsystem. Prints each offending include as file:line: text.
set -euo pipefail
cd "$(dirname "$0")/.."

allowed='core|data|platform'
subsystems=()
for dir in src/*/; do
    name="$(basename "$dir")"
    if [[ ! "$name" =~ ^($allowed)$ ]]; then
        subsystems+=("$name")
    fi
done
if [[ ${#subsystems[@]} -eq 0 ]]; then
    exit 0
fi

pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($(IFS='|'; echo "${subsystems[*]}"))/"
if offending="$(grep -rnE --include='*.h' --include='*.cpp' "$pattern" src/core src/data)"; then
    echo "check-layers: src/core and src/data must not include subsystem headers:" >&2
    echo "$offending" >&2
    exit 1
fi
echo "check-layers: src/core and src/data include no subsystem header"
