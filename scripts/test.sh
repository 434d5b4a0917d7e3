#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Dorvane with its tests and runs the whole suite (headless).
# Fails when a test fails and when no test ran at all.
# BUILD_DIR and CMAKE_ARGS may be set (the sanitizer pass of CI uses them);
# JOBS sets the parallel build and test jobs (default: all cores).
set -eu
cd "$(dirname "$0")/.."
# What many tests need from the machine itself: without it they fail with
# messages that do not name the cause, so say it once, here.
if [ ! -r /proc/self/status ]; then
  echo "test.sh: /proc is not mounted, and the tests read it (mount -t proc proc /proc)" >&2
  exit 1
fi
for d in /tmp ${TMPDIR:-}; do
  probe=$(mktemp "$d/dorvane-probe.XXXXXX" 2>/dev/null) && rm -f "$probe" ||
    { echo "test.sh: $d is not writable, and the tests keep their files and X sockets there" >&2; exit 1; }
done
sh scripts/deps.sh test
build="${BUILD_DIR:-build}"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
# Tests on, whatever an earlier configure of this folder left in its cache,
# so CTest's list is always written for this source.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORVANE_TESTS=ON ${CMAKE_ARGS:-}
cmake --build "$build" -j"$jobs"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$jobs"
