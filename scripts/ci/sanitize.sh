#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# CI: the suite's tests built with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer, and run, where those find faults: the readers
# of files and system data, the store, the copy and drive workers, the
# device monitor, the gauge set and its rebuilds, the texts and colours, and
# the program's own start and exit as a process.
# Left out, as the sanitizers add nothing there but the build's cost: the
# tests labelled x11 (a real X server and window managers, driving the same
# window code as the offscreen tests) and install (they install the tree or
# build outside projects), and those of the settings form, the demo program's
# binaries, the high-DPI pictures, the desktop hints, the shell verbs and
# the source checks. Only the targets of the
# remaining tests are built, at -O1 with line tables, enough for the
# sanitizers' reports and a good deal cheaper to compile than -O2 -g.
# JOBS sets the parallel jobs (default: all cores); BUILD_DIR the folder.
set -eu
cd "$(dirname "$0")/../.."
build="${BUILD_DIR:-build-asan}"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
skip='x11|install'
skip_names='^(test_config_dialog|tst_demo|tst_gauge_hidpi|test_desktop|shell_execute|licence_spdx|scripts_preflight|test_layers)$'
# Ninja: the Makefiles build a list of targets one after another, each with
# only its own few files in parallel; Ninja builds the list as one graph
# (on two cores about a third of the time).
if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORVANE_TESTS=ON -DDORVANE_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" >/dev/null
bin=$(cd "$build" && pwd)/bin
targets=$(ctest --test-dir "$build" --show-only=json-v1 -LE "$skip" -E "$skip_names" |
  grep -o "\"$bin/[^\"/]*\"" | tr -d '"' | sed 's|.*/||' | sort -u)
[ -n "$targets" ] || { echo "sanitize: no test selected" >&2; exit 1; }
echo "sanitize: building" $targets
cmake --build "$build" -j"$jobs" --target $targets
ASAN_OPTIONS="detect_leaks=1" LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" \
  UBSAN_OPTIONS="print_stacktrace=1" QT_QPA_PLATFORM=offscreen \
  ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$jobs" -LE "$skip" -E "$skip_names"
