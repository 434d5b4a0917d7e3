#!/bin/sh
# Builds Dorvane and runs the whole test suite.
# BUILD_DIR and CMAKE_ARGS may be set (the sanitizer pass of CI uses them).
set -eu
cd "$(dirname "$0")/.."
sh scripts/deps.sh test
build="${BUILD_DIR:-build}"
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_ARGS:-}
cmake --build "$build" -j"$jobs"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j"$jobs"
