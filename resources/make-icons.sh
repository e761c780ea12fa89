#!/usr/bin/env bash
# Draws the program icon and writes it in the six sizes the program carries:
# kombinace-SIZE.png for Qt and Linux desktops, kombinace.ico for Windows.
# The images are committed; run this only to change the design.
set -euo pipefail
cd "$(dirname "$0")"
master=$(mktemp --suffix=.png)
trap 'rm -f "$master"' EXIT

# A blue tile with the two characters of every combination, and a progress bar.
convert -size 256x256 xc:none \
    -fill '#17406b' -draw 'roundrectangle 8,8 247,247 44,44' \
    -fill '#2a6fb5' -draw 'roundrectangle 8,8 247,200 44,44' \
    -font DejaVu-Serif-Bold -pointsize 168 -fill white -gravity center -annotate +0-16 'Il' \
    -fill '#0c2742' -draw 'roundrectangle 36,206 219,228 10,10' \
    -fill '#7fd36b' -draw 'roundrectangle 36,206 160,228 10,10' \
    PNG32:"$master"

for size in 256 128 64 48 32 16; do
    convert "$master" -filter Lanczos -resize "${size}x${size}" PNG32:"kombinace-$size.png"
done
# ImageMagick stores the 256-pixel image of an icon as PNG and the others as 32-bit bitmaps.
convert kombinace-16.png kombinace-32.png kombinace-48.png kombinace-64.png kombinace-128.png kombinace-256.png \
    kombinace.ico
