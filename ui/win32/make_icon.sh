#!/usr/bin/env bash
# Renders the program's icon, ui/resources/zumt.svg, into a Windows icon
# file with 16, 24, 32 and 48 pixel images.
#   make_icon.sh SVG OUT.ico     (needs rsvg-convert and ImageMagick's convert)
set -euo pipefail
svg=$1 out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pngs=()
for size in 16 24 32 48; do
  rsvg-convert --width "$size" --height "$size" --format png --output "$work/$size.png" "$svg"
  pngs+=("$work/$size.png")
done
convert "${pngs[@]}" "$out"
