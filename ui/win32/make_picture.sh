#!/usr/bin/env bash
# Renders one button picture for the Windows resources: an SVG of
# ui/resources at SIZE x SIZE pixels into a 24-bit BMP on magenta
# (255, 0, 255), the colour the buttons draw transparent. Edges are made
# fully opaque or fully transparent first, so that no half-magenta pixel
# shows around a picture.
#   make_picture.sh SVG SIZE OUT.bmp     (needs rsvg-convert and ImageMagick's convert)
set -euo pipefail
svg=$1 size=$2 out=$3
rsvg-convert --width "$size" --height "$size" --format png "$svg" |
  convert png:- -channel A -threshold 50% +channel -background '#FF00FF' -flatten -type TrueColor "BMP3:$out"
