#!/usr/bin/env bash
# Draws the two application logos (for light and dark backgrounds) with ImageMagick.
# Run once after changing the artwork; the PNGs are committed and compiled in as resources.
set -euo pipefail
cd "$(dirname "$0")/.."
out=assets/logos
bold=/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf
width=1262
height=800

mark() {
    # Rounded brand square, orange to red from left to right, holding a white "Z" stroke.
    convert -size 480x480 -define gradient:direction=east gradient:'#FF6A1A'-'#E0242A' -alpha set \
        \( -size 480x480 xc:none -fill white -draw "roundrectangle 0,0,479,479,104,104" \) \
        -compose DstIn -composite -compose Over \
        -fill none -stroke white -strokewidth 60 \
        -draw "stroke-linecap round stroke-linejoin round polyline 140,144 340,144 140,336 340,336" \
        "$1"
}

logo() {
    local text_colour=$1 accent=$2 target=$3
    local tmp
    tmp=$(mktemp -d)
    mark "$tmp/mark.png"
    convert -background none -font "$bold" -pointsize 190 -fill "$text_colour" label:'ZAVOD' "$tmp/word.png"
    convert -background none -font "$bold" -pointsize 190 -fill "$accent" label:'POS' "$tmp/pos.png"
    convert -background none "$tmp/word.png" -size 56x1 xc:none "$tmp/pos.png" +append -trim +repage \
        -resize "$((width - 80))x>" "$tmp/text.png"
    convert -size ${width}x${height} xc:none \
        "$tmp/mark.png" -gravity north -geometry +0+40 -composite \
        "$tmp/text.png" -gravity south -geometry +0+56 -composite \
        -strip "PNG32:$target"
    rm -rf "$tmp"
}

logo '#18181B' '#DC341C' "$out/logo_black.png"
logo '#FFFFFF' '#FF8A4C' "$out/logo_white.png"
