#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Dorvane with its tests and runs the whole suite (headless).
# Fails when a test fails and when no test ran at all.
# BUILD_DIR and CMAKE_ARGS may be set (the sanitizer pass of CI uses them);
# JOBS sets the parallel build and test jobs (default: all cores).
set -eu
cd "$(dirname "$0")/.."
sh scripts/deps.sh test
build="${BUILD_DIR:-build}"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
# Tests on, whatever an earlier configure of this folder left in its cache,
# so CTest's list is always written for this source.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORVANE_TESTS=ON ${CMAKE_ARGS:-}
cmake --build "$build" -j"$jobs"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$jobs"
