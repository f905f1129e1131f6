#!/usr/bin/env bash
# Rasterises the desktop icon into the sizes desktops look for. Run it after a
# change to packaging/com.popjoy.popjoy.svg and commit the PNGs: a build never runs it.
# Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
svg="$here/packaging/com.popjoy.popjoy.svg"
for size in 32 48 64 128 256 512; do
    out="$here/packaging/icons/${size}x${size}/com.popjoy.popjoy.png"
    mkdir -p "$(dirname "$out")"
    rsvg-convert -w "$size" -h "$size" -o "$out" "$svg"
    echo "wrote ${out#$here/}"
done
