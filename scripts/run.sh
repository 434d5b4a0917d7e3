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
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $dorvane $xvfb 2>/dev/null; exit 0' INT TERM
sleep 1
DISPLAY="$display" build/bin/dorvane &
dorvane=$!
sleep 4
DISPLAY="$display" import -window root build/screenshot.png
echo "Dorvane runs on the virtual display $display; screenshot written to build/screenshot.png. Press Ctrl+C to stop."
wait $dorvane || true
kill $xvfb 2>/dev/null || true
