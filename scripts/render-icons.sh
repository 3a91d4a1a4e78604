#!/usr/bin/env bash
# Renders the pane's icons from their SVG sources (gtk/pane/icons/) into the
# bundle's PNG files that icons/lookup.csv names. The PNGs are committed, so
# a build needs no SVG renderer; run this after changing an SVG.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/bundle/TavroFeatures.plugin/Contents/Resources/icons"
command -v rsvg-convert >/dev/null || { echo "render-icons: rsvg-convert missing (package librsvg2-bin)" >&2; exit 1; }
for svg in "$root"/gtk/pane/icons/*.svg; do
  name="$(basename "$svg" .svg)"
  rsvg-convert -w 32 -h 32 -o "$out/$name.png" "$svg"
done
echo "render-icons: $(ls "$root"/gtk/pane/icons/*.svg | wc -l) icons in $out"
