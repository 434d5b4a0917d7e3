#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang and runs each for a while on its
# seed corpus; fails on the first crash, leak or sanitizer report.
# FUZZ_SECONDS (default 30) sets the time per target; BUILD_DIR the build folder;
# JOBS the parallel build jobs and how many targets run at once (default:
# all cores).
set -eu
cd "$(dirname "$0")/.."
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
install() {
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "$@"
}
installed clang || install clang
# libFuzzer's runtime comes with the release's own clang (14 on Debian 12, 19 on 13).
rt=libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev
installed "$rt" || install "$rt"
build="${BUILD_DIR:-build-fuzz}"
seconds="${FUZZ_SECONDS:-30}"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
cmake -S fuzz -B "$build" -DDORVANE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build "$build" -j"$jobs"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# fuzz TARGET: one target for its time; leaves its exit status in $work/TARGET.rc.
fuzz() {
  mkdir -p "$work/$1"
  # New inputs go to the scratch folder; the seeds in the tree stay as they are.
  rc=0
  ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1" UBSAN_OPTIONS="print_stacktrace=1" \
    "$build/bin/fuzz_$1" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/$1-" \
    "$work/$1" "fuzz/corpus/$1" >"$work/$1.log" 2>&1 || rc=$?
  echo "$rc" >"$work/$1.rc"
}

# Each run keeps one core busy for its whole time, so JOBS of them run side
# by side: the same time per target, the stage's wall time divided.
targets="ini regfile perfblock mountinfo urilist iconcache"
set -- $targets
while [ $# -gt 0 ]; do
  n=0
  while [ $# -gt 0 ] && [ "$n" -lt "$jobs" ]; do
    echo "fuzz_$1: ${seconds} s"
    fuzz "$1" &
    shift
    n=$((n + 1))
  done
  wait
done

status=0
passed=0
failed=0
for target in $targets; do
  if [ "$(cat "$work/$target.rc" 2>/dev/null)" != 0 ]; then
    tail -n 60 "$work/$target.log"
    for a in "$work/$target"-*; do
      [ -f "$a" ] && { echo "input that failed ($a), base64:"; base64 "$a" | head -c 4000; echo; }
    done
    status=1
    failed=$((failed + 1))
    echo "fuzz_$target: FAILED"
  else
    grep -E "^stat::number_of_executed_units" "$work/$target.log" || true
    passed=$((passed + 1))
    echo "fuzz_$target: ok"
  fi
done
echo "fuzz: $passed passed, $failed failed"
exit $status
