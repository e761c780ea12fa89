#!/usr/bin/env bash
# Draws the program icon and writes it in the six sizes the program carries:
# kombinace-SIZE.png for Qt and Linux desktops, kombinace.ico for Windows.
# The images are committed; run this only to change the design.
set -euo pipefail
cd "$(dirname "$0")"
master=$(mktemp --suffix=.png)
trap 'rm -f "$master"' EXIT

# A blue tile with a dark rim and the two characters of every combination.
# Nothing in it is shaped like a bar: a dock draws a run's progress over the
# icon, and an idle icon must not look like one in progress.
convert -size 256x256 xc:none \
    -fill '#17406b' -draw 'roundrectangle 8,8 247,247 44,44' \
    -fill '#2a6fb5' -draw 'roundrectangle 20,20 235,235 34,34' \
    -font DejaVu-Serif-Bold -pointsize 184 -fill white -gravity center -annotate +0+4 'Il' \
    PNG32:"$master"

for size in 256 128 64 48 32 16; do
    convert "$master" -filter Lanczos -resize "${size}x${size}" PNG32:"kombinace-$size.png"
done
# ImageMagick stores the 256-pixel image of an icon as PNG and the others as 32-bit bitmaps.
convert kombinace-16.png kombinace-32.png kombinace-48.png kombinace-64.png kombinace-128.png kombinace-256.png \
    kombinace.ico
