#!/usr/bin/env bash
# Sets up, builds and starts ZAVOD POS: on the desktop when there is a display, otherwise in a
# virtual X server so the program can still be started and inspected.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh release
program=build/release/src/zavod-pos
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
    exec "$program"
fi
exec xvfb-run -a -s "-screen 0 1920x1080x24" "$program"
