#!/usr/bin/env bash
# Writes the README's pictures of the panel's tab into docs/: the sample PPD
# as it opens, and with transparencies chosen, where two-sided printing and
# collating off are forbidden (the Two-Sided menu open, its forbidden items
# greyed), and the Quick Access chooser its Customize button opens (for the
# sample without its administrator's template, which hides that button).
# Needs a build (scripts/configure.sh build; ninja -C build
# tavro-pane-snapshot) and runs under a private display.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
snap="$build/gtk/pane/tavro-pane-snapshot"
[[ -x "$snap" ]] || { echo "pane-screenshots: build tavro-pane-snapshot first" >&2; exit 1; }
if [[ -z "${TAVRO_IN_DISPLAY:-}" ]]; then
  exec bash "$root/tests/support/with-display.sh" bash "$0" "$@"
fi
command -v import >/dev/null || { echo "pane-screenshots: import missing (package imagemagick)" >&2; exit 1; }
ppd="$root/samples/TavroC750.ppd"
"$snap" --ppd "$ppd" --out "$root/docs/pane-sample.png"
"$snap" --ppd "$ppd" --out "$root/docs/pane-sample-rtl.png" --rtl
free="$(mktemp --suffix=.ppd)"
grep -v -e '^\*DMT_' -e 'DMT_Injection' "$ppd" >"$free"
"$snap" --ppd "$free" --chooser "$root/docs/quick-access-chooser.png"
rm -f "$free"
# The open menu is a window of its own: the picture is taken of the screen.
fifo="$(mktemp -u)"
mkfifo "$fifo"
"$snap" --ppd "$ppd" -o MediaType=Transparency --popup Duplex >"$fifo" &
pid=$!
read -r _ <"$fifo"
sleep 0.5
import -window root -crop 580x460+0+0 +repage "$root/docs/pane-constraint.png"
wait "$pid"
rm -f "$fifo"
echo "pane-screenshots: docs/pane-sample.png docs/pane-sample-rtl.png docs/quick-access-chooser.png docs/pane-constraint.png"
