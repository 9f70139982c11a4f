#!/usr/bin/env bash
# Renders the program's icon, ui/resources/zumt.svg, into the 32 x 32 PNG
# that the hicolor icon theme gets beside the SVG (ui/resources/zumt.png).
# Development machines only (needs librsvg2-bin); the PNG is committed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rsvg-convert --width 32 --height 32 --format png \
  --output "$root/ui/resources/zumt.png" "$root/ui/resources/zumt.svg"
echo "written: $root/ui/resources/zumt.png"
