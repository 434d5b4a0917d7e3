# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers shared by the install tests (sourced by sh).
set -u
: "${DORVANE_BINARY_DIR:?}" "${DORVANE_SOURCE_DIR:?}"
CMAKE_COMMAND=${CMAKE_COMMAND:-cmake}
T=${DORVANE_TEST_TMP:-$(mktemp -d)}
failures=0
unset LD_LIBRARY_PATH

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
skip() { echo "SKIP: $*"; exit 77; }
finish() {
    [ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
    echo "all checks passed"
    exit 0
}
has() { command -v "$1" >/dev/null 2>&1; }

# install_tree DEST: the whole build folder installed under the prefix DEST.
install_tree() {
    [ -x "$DORVANE_BINARY_DIR/bin/dorvane" ] && [ -x "$DORVANE_BINARY_DIR/bin/gaugedemo" ] ||
        { echo "FAIL: build the whole tree before the install tests" >&2; exit 1; }
    "$CMAKE_COMMAND" --install "$DORVANE_BINARY_DIR" --prefix "$1" >"$T/install.log" 2>&1 ||
        { cat "$T/install.log" >&2; echo "FAIL: cmake --install into $1" >&2; exit 1; }
}

# catches_sigterm PID: the process has a handler for SIGTERM (bit 15 of
# SigCgt in its status).
catches_sigterm() {
    mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null)
    [ -n "$mask" ] && [ $(( 0x$mask >> 14 & 1 )) -eq 1 ]
}

# idle PID: its main thread waits in poll, as in an event loop. Unknown
# (the kernel hides the wait channel) counts as idle.
idle() {
    w=$(cat "/proc/$1/wchan" 2>/dev/null) || return 0
    case "$w" in
        ''|0) return 0 ;;
        *poll*) return 0 ;;
        *) return 1 ;;
    esac
}

# run_briefly NAME PROGRAM [SECONDS]: the program has to be still running
# after SECONDS, then quit with status 0 on SIGTERM.
run_briefly() {
    name=$1 prog=$2 secs=${3:-2}
    "$prog" >"$T/$name.out" 2>&1 &
    pid=$!
    sleep "$secs"
    # A loaded machine may need longer to start (its syncs on a busy disk
    # take seconds), and a signal during the start ends it unsaved: wait
    # (up to 60 s) until the program has its SIGTERM handler and its main
    # thread has sat in its event loop for a second.
    n=0 calm=0
    while kill -0 "$pid" 2>/dev/null && [ $calm -lt 10 ] && [ $n -lt 600 ]; do
        if catches_sigterm "$pid" && idle "$pid"; then calm=$((calm + 1)); else calm=0; fi
        sleep 0.1; n=$((n + 1))
    done
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"; rc=$?
        cat "$T/$name.out" >&2
        fail "$name ended by itself within ${secs}s (status $rc)"
        return
    fi
    kill -TERM "$pid"
    # Time to close its window and save its settings: the program gives a
    # save under way on a busy disk up to 20 s past its own 3 s deadline.
    n=0
    while kill -0 "$pid" 2>/dev/null && [ $n -lt 300 ]; do sleep 0.1; n=$((n + 1)); done
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid"; wait "$pid"
        fail "$name did not quit within 30 s of SIGTERM"
        return
    fi
    wait "$pid"; rc=$?
    if [ "$rc" -ne 0 ]; then
        cat "$T/$name.out" >&2
        if [ "$rc" -eq 143 ]; then
            fail "$name was ended by SIGTERM instead of quitting on it"
        else
            fail "$name exited with status $rc after SIGTERM"
        fi
    fi
}

# resolved_lib PROGRAM LIB: the path the dynamic loader picks for LIB.
resolved_lib() {
    ldd "$1" 2>/dev/null | awk -v lib="$2" '$1 == lib { print $3 }'
}
