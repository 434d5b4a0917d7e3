#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# CI: the programs built on the null platform (-DDORVANE_PLATFORM=null), in
# their own build folder, proof that they need none of the Linux
# libraries, and the port-independent test suite run on them. Qt's own
# libraries may pull in X11 further down; what is checked is what our
# binaries name themselves (their NEEDED entries).
# JOBS limits the parallel build jobs; BUILD_DIR sets the folder.
set -eu
cd "$(dirname "$0")/../.."
build="${BUILD_DIR:-build-null}"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORVANE_PLATFORM=null \
  -DDORVANE_TESTS=ON -DDORVANE_BENCH=OFF
cmake --build "$build" -j"$jobs"
status=0
for bin in "$build/bin/dorvane" "$build/bin/gaugedemo" "$build/lib/librixlib.so"; do
  needed=$(readelf -d "$bin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  bad=$(printf '%s\n' "$needed" | grep -E '^lib(blkid|asound|pulse|xcb)' || true)
  if [ -n "$bad" ]; then
    echo "null platform: $bin links $(echo $bad)" >&2
    status=1
  fi
  # Loaded at run time on Linux: the null platform must not even name them.
  if grep -aqE 'libblkid\.so|libasound\.so|libpulse\.so' "$bin"; then
    echo "null platform: $bin opens a Linux library at run time" >&2
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "null platform: dorvane, gaugedemo and rixlib link no libblkid, ALSA, libpulse or xcb"
# The suite of the program and the shared pieces on this port (the Linux
# port's own tests are not built here). The package test builds the
# Debian packages of the Linux port, which the main pass has checked.
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$jobs" \
  -E '^install_deb$' || status=1
exit "$status"
