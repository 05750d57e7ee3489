#!/usr/bin/env bash
# Renders the window icon's PNG sizes (compiled in through data/morvane.qrc) from
# data/icons/morvane.svg. Run after changing the SVG; needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../data/icons"
command -v rsvg-convert >/dev/null || { echo "rsvg-convert not found: apt-get install librsvg2-bin" >&2; exit 2; }
for size in 16 32 48 64 128; do
  rsvg-convert --width "$size" --height "$size" morvane.svg --output "morvane-$size.png"
done
