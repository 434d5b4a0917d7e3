#!/bin/sh
# Builds Dorvane and starts it. Without a display, starts it on a virtual
# X display, writes build/screenshot.png after a few seconds and keeps it
# running until interrupted.
set -eu
cd "$(dirname "$0")/.."
sh scripts/deps.sh run
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORVANE_TESTS=OFF
cmake --build build -j"$jobs" --target dorvane gaugedemo
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/dorvane
fi
display=":$(( $$ % 400 + 100 ))"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/dorvane-run.XXXXXX")
  export XDG_RUNTIME_DIR
fi
# Its own session, so that Ctrl+C reaches Dorvane (which then saves its
# settings) and not the display it still needs while it does.
pidfile="$XDG_RUNTIME_DIR/xvfb.pid"
setsid sh -c 'echo $$ > "$1"; exec Xvfb "$2" -screen 0 1280x800x24 -nolisten tcp' sh "$pidfile" "$display" >/dev/null 2>&1 &
sleep 1
xvfb=$(cat "$pidfile")
trap 'kill $dorvane 2>/dev/null; wait $dorvane; kill $xvfb 2>/dev/null; exit 0' INT TERM
DISPLAY="$display" build/bin/dorvane &
dorvane=$!
sleep 4
# The window itself when it can be found, else the whole screen.
id=$(DISPLAY="$display" xwininfo -name "Dorvane V1.1" 2>/dev/null | awk '/Window id:/ {print $4}')
DISPLAY="$display" import -window "${id:-root}" build/screenshot.png
echo "Dorvane runs on the virtual display $display; screenshot written to build/screenshot.png. Press Ctrl+C to stop."
wait $dorvane || true
kill $xvfb 2>/dev/null || true
