#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# CI: scripts/run.sh as a user at a terminal without a display meets it:
# started, left until it has written build/screenshot.png and says how to
# stop it, then stopped with Ctrl+C (SIGINT to its process group). Fails when
# it ends or hangs before that, or exits other than 0 after Ctrl+C.
# Usage (from the checkout): sh scripts/ci/run-until-shot.sh LOG [SECONDS]
set -u
log=$1 limit=${2:-900}
rm -f build/screenshot.png
# setsid: run.sh leads a process group of its own, as at a terminal.
setsid sh -c 'exec scripts/run.sh' >"$log" 2>&1 &
run=$!
waited=0
until [ -s build/screenshot.png ] && grep -q 'Press Ctrl+C' "$log"; do
    if ! kill -0 "$run" 2>/dev/null || [ "$waited" -ge "$limit" ]; then
        echo "run.sh ended or hung before its screenshot ($waited s):" >&2
        tail -n 40 "$log" >&2
        kill -KILL "-$run" 2>/dev/null
        exit 1
    fi
    sleep 1
    waited=$((waited + 1))
done
# dash's kill takes no "--": the negative number names the group.
kill -INT "-$run"
n=0
while kill -0 "$run" 2>/dev/null && [ "$n" -lt 60 ]; do sleep 1; n=$((n + 1)); done
if kill -0 "$run" 2>/dev/null; then
    echo "run.sh still runs 60 s after Ctrl+C" >&2
    kill -KILL "-$run" 2>/dev/null
    exit 1
fi
rc=0
wait "$run" || rc=$?
tail -n 2 "$log"
[ "$rc" -eq 0 ] || { echo "run.sh exited with $rc after Ctrl+C" >&2; exit 1; }
