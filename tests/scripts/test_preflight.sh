#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/test.sh on a machine without /proc, or with a read-only /tmp,
# stops at once with one line naming the cause (in a private mount
# namespace, so nothing else sees the change; needs root). /tmp is made
# read-only in place, as the checkout itself may be under it.
set -u
src=${DORVANE_SOURCE_DIR:?}
[ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null 2>&1 || { echo "SKIP: needs root and unshare"; exit 77; }
failures=0
ro=$(mktemp -d)
while IFS='|' read -r case setup expect; do
    out=$(unshare --mount --propagation private sh -c "$setup && exec sh '$src/scripts/test.sh'" 2>&1 </dev/null)
    rc=$?
    lines=$(printf '%s\n' "$out" | grep -c .)
    if [ "$rc" -eq 0 ] || [ "$lines" -ne 1 ] || ! printf '%s' "$out" | grep -q "$expect"; then
        echo "FAIL: $case: status $rc, output:"; printf '%s\n' "$out" | head -n 20
        failures=$((failures + 1))
    fi
done <<CASES
no /proc|mount -t tmpfs none /proc|/proc is not mounted
read-only /tmp|mount --bind /tmp /tmp && mount -o remount,bind,ro /tmp|/tmp is not writable
read-only TMPDIR|mount -t tmpfs -o ro none $ro && export TMPDIR=$ro|$ro is not writable
CASES
rmdir "$ro"
[ "$failures" -eq 0 ] && echo "all checks passed"
[ "$failures" -eq 0 ]
