#!/usr/bin/env bash
# with-display.sh COMMAND [ARGS...]: runs COMMAND with a display, a session
# bus and the accessibility bus. Uses the caller's display when DISPLAY is
# set; otherwise starts a private Xvfb (xvfb-run -a) with its own D-Bus
# session. Exits 77 (a skip under CTest) when no display server can start.
set -uo pipefail
if [[ -z "${TAVRO_IN_DISPLAY:-}" ]]; then
  export TAVRO_IN_DISPLAY=1
  if [[ -z "${DISPLAY:-}" ]]; then
    if ! command -v xvfb-run >/dev/null || ! command -v dbus-run-session >/dev/null; then
      echo "with-display: skipped: no display server (xvfb-run, dbus-run-session: packages xvfb, dbus)" >&2
      exit 77
    fi
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" dbus-run-session -- "$0" "$@"
  fi
fi
export GSETTINGS_BACKEND=memory
export GDK_BACKEND=x11
# Cairo draws without OpenGL: no GL driver under Xvfb, and no driver's
# allocations for the leak checker to report.
export GSK_RENDERER=cairo
export NO_AT_BRIDGE=0
launcher=/usr/libexec/at-spi-bus-launcher
bus_pid=""
if [[ -x "$launcher" && -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
  "$launcher" --launch-immediately >/dev/null 2>&1 &
  bus_pid=$!
fi
"$@"
rc=$?
[[ -n "$bus_pid" ]] && kill "$bus_pid" 2>/dev/null
exit $rc
