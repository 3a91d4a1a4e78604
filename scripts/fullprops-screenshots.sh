#!/usr/bin/env bash
# Writes the README's pictures of the full-properties dialog into docs/: the
# first page of features, a page with choices forbidden (their reasons under
# the features, and the open Two-Sided menu with its forbidden items greyed),
# the watermarks page, the presets page with a printer preset applied, and a
# custom print size typed. They are taken by the dialog's own screen test,
# so they show the real dialog over the sample PPD. Needs a build
# (scripts/configure.sh build; ninja -C build test_gtk_fullprops).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
test="$build/tests/gtk/jp/test_gtk_fullprops"
[[ -x "$test" ]] || { echo "fullprops-screenshots: build test_gtk_fullprops first" >&2; exit 1; }
TAVRO_SCREENSHOT_DIR="$root/docs" bash "$root/tests/support/with-display.sh" "$test" \
  --gtest_filter='*OkKeeps*:*Forbidden*:*WatermarkAdded*:*ServerPreset*:*CustomPrintSize*' >/dev/null 2>&1
echo "fullprops-screenshots: docs/fullprops-features.png docs/fullprops-constraint.png" \
  "docs/fullprops-constraint-menu.png docs/fullprops-watermarks.png docs/fullprops-presets.png" \
  "docs/fullprops-custom-size.png"
