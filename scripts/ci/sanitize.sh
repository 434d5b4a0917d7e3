#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# CI: the suite's own programs built with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer, and run. Left out are the tests labelled x11
# (a real X server and window managers: the same window code the offscreen
# tests drive, at many times the cost under the sanitizers) and install (they
# install and run the whole tree or build outside projects); only the
# targets the remaining tests run are built.
# JOBS sets the parallel jobs (default: all cores); BUILD_DIR the folder.
set -eu
cd "$(dirname "$0")/../.."
build="${BUILD_DIR:-build-asan}"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
skip='x11|install'
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORVANE_TESTS=ON -DDORVANE_SANITIZE=ON >/dev/null
bin=$(cd "$build" && pwd)/bin
targets=$(ctest --test-dir "$build" --show-only=json-v1 -LE "$skip" |
  grep -o "\"$bin/[^\"/]*\"" | tr -d '"' | sed 's|.*/||' | sort -u)
[ -n "$targets" ] || { echo "sanitize: no test selected" >&2; exit 1; }
echo "sanitize: building" $targets
cmake --build "$build" -j"$jobs" --target $targets
ASAN_OPTIONS="detect_leaks=1" LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" \
  UBSAN_OPTIONS="print_stacktrace=1" QT_QPA_PLATFORM=offscreen \
  ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$jobs" -LE "$skip"
