#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing ZAVOD POS need,
# but only when one of them is missing, so repeated runs cost nothing.
set -euo pipefail

packages=(
    build-essential clang-14 libclang-rt-14-dev lld cmake ninja-build ccache pkg-config git python3
    clang-tidy-14 clang-format-14
    qt6-base-dev qt6-base-dev-tools qt6-websockets-dev qt6-svg-dev qt6-pdf-dev
    libqt6sql6-sqlite qcoro-qt6-dev
    libsqlite3-dev libsqlitecpp-dev sqlite3 libcrypt-dev zlib1g-dev
    nlohmann-json3-dev libqrencode-dev libzint-dev libxlsxwriter-dev libquazip1-qt6-dev
    libboost-dev libcups2-dev curl
    # A WebSocket client of another make than Qt's, which the live channel's tests connect with.
    python3-websockets
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    fonts-noto-core fonts-dejavu-core
    xvfb xauth zbar-tools poppler-utils python3-openpyxl python3-websockets
    xdotool imagemagick
    cups-daemon cups-client
    coturn iproute2 openssl util-linux
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
