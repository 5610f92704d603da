#!/usr/bin/env bash
# Draws the twelve demo product pictures with QPainter (draw-product-pictures.cpp).
# Run once after changing the artwork; the JPEGs are committed and compiled in as resources.
set -euo pipefail
cd "$(dirname "$0")/.."
out=assets/products
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
clang++-14 -std=c++20 -fPIC -O1 scripts/draw-product-pictures.cpp -o "$tmp/draw" \
    $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$tmp/draw" "$out"
