#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Dorvane and starts it, with a private settings home in a temporary
# folder, so trying the build writes nothing to your own settings and never
# sets it up to start at login; --own-settings uses your own settings (and
# the login entry, which the program writes by default).
# With a display (DISPLAY or WAYLAND_DISPLAY set) it runs there until you
# close it. Without one it starts a virtual X display and runs Dorvane
# there, writes build/screenshot.png and keeps running until Ctrl+C.
# JOBS sets the parallel build jobs (default: all cores).
set -eu
own=0
case "${1:-}" in
  --own-settings) own=1 ;;
  "") ;;
  *) echo "usage: scripts/run.sh [--own-settings]" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
sh scripts/deps.sh run
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
# DORVANE_TESTS is left as the folder has it: scripts/test.sh shares build/.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs" --target dorvane gaugedemo
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  [ "$own" = 1 ] && exec build/bin/dorvane
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/dorvane-run.XXXXXX")
  trap 'rm -rf "$tmp"' EXIT
  # Ctrl+C reaches Dorvane too, which closes and saves; then the folder goes.
  trap 'true' INT TERM
  mkdir -p "$tmp/config"
  echo "Dorvane runs with a private settings home in $tmp, removed when it ends"
  echo "(scripts/run.sh --own-settings uses your own)."
  # Only the settings folder: HOME, the runtime folder and the data folders
  # stay, as the session's X authority, Wayland socket and bus live there.
  rc=0
  XDG_CONFIG_HOME="$tmp/config" build/bin/dorvane || rc=$?
  exit "$rc"
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/dorvane-run.XXXXXX")
xvfb=""
dorvane=""
stop() {
  if [ -n "$dorvane" ]; then
    kill "$dorvane" 2>/dev/null || true
    wait "$dorvane" 2>/dev/null || true
  fi
  dorvane=""
}
cleanup() {
  stop
  # Only after Dorvane: it saves its settings while the display is still there.
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    while kill -0 "$xvfb" 2>/dev/null; do sleep 0.1; done
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'stop; exit 0' INT TERM

# Xvfb picks a free display itself and writes its number once it accepts
# clients. Its own session keeps Ctrl+C away from it, so Dorvane still has
# its display while it saves its settings.
setsid sh -c 'echo $$ >"$1"; shift; exec "$@"' sh "$tmp/xvfb.pid" \
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -nolisten local 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
display=""
tries=0
while [ -z "$display" ]; do
  display=$(head -n 1 "$tmp/display" 2>/dev/null || true)
  [ -n "$display" ] && break
  [ -s "$tmp/xvfb.pid" ] && xvfb=$(cat "$tmp/xvfb.pid")
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ] || { [ -n "$xvfb" ] && ! kill -0 "$xvfb" 2>/dev/null; }; then
    echo "run.sh: the virtual X display (Xvfb) could not start:" >&2
    sed 's/^/  /' "$tmp/xvfb.log" >&2
    exit 1
  fi
  sleep 0.1
done
xvfb=$(cat "$tmp/xvfb.pid")
display=":$display"

mkdir -p "$tmp/home" "$tmp/config" "$tmp/data" "$tmp/cache" "$tmp/state" "$tmp/runtime"
chmod 700 "$tmp/runtime"
if [ "$own" = 1 ]; then
  DISPLAY="$display" build/bin/dorvane &
else
  DISPLAY="$display" HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" \
    XDG_CACHE_HOME="$tmp/cache" XDG_STATE_HOME="$tmp/state" XDG_RUNTIME_DIR="$tmp/runtime" \
    build/bin/dorvane &
fi
dorvane=$!

# The window itself when it shows up, else the whole screen.
id=""
tries=0
while [ -z "$id" ] && [ "$tries" -lt 20 ] && kill -0 "$dorvane" 2>/dev/null; do
  sleep 0.5
  tries=$((tries + 1))
  id=$(DISPLAY="$display" xwininfo -name "Dorvane V1.1" 2>/dev/null | awk '/Window id:/ {print $4}')
done
if ! kill -0 "$dorvane" 2>/dev/null; then
  rc=0
  wait "$dorvane" || rc=$?
  dorvane=""
  echo "run.sh: Dorvane ended on its own (exit status $rc) before its screenshot" >&2
  exit 1
fi
sleep 1   # its first measurements
DISPLAY="$display" import -window "${id:-root}" build/screenshot.png
if [ "$own" = 1 ]; then
  echo "Dorvane runs on the virtual display $display with your own settings;"
else
  echo "Dorvane runs on the virtual display $display with a private settings home in $tmp;"
fi
echo "screenshot written to build/screenshot.png. Press Ctrl+C to stop."
rc=0
wait "$dorvane" || rc=$?
dorvane=""
exit "$rc"
