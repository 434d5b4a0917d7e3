# SPDX-License-Identifier: GPL-3.0-or-later
# Build a small outside project against the installed (and then moved) rixlib
# with find_package(rixlib), and run it headless.
. "$(dirname "$0")/lib.sh"

install_tree "$T/stage"
mv "$T/stage" "$T/prefix"
P=$T/prefix

flags=${CONSUMER_FLAGS:-}
if ! "$CMAKE_COMMAND" -S "$DORVANE_SOURCE_DIR/tests/install/consumer" -B "$T/consumer" \
        -DCMAKE_PREFIX_PATH="$P" -DCMAKE_BUILD_TYPE=Debug \
        ${CXX_COMPILER:+-DCMAKE_CXX_COMPILER="$CXX_COMPILER"} \
        -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
        >"$T/configure.log" 2>&1; then
    cat "$T/configure.log" >&2
    fail "configuring the consumer project against $P"
    finish
fi
grep -q "rixlib_DIR:PATH=$P/" "$T/consumer/CMakeCache.txt" ||
    fail "find_package(rixlib) did not take the package from $P"
if ! "$CMAKE_COMMAND" --build "$T/consumer" >"$T/build.log" 2>&1; then
    cat "$T/build.log" >&2
    fail "building the consumer project"
    finish
fi

if has ldd; then
    lib=$(resolved_lib "$T/consumer/consumer" librixlib.so.1)
    case "$lib" in
        "$P"/lib/*) ;;
        *) fail "consumer loads librixlib from '${lib:-nowhere}', not from $P/lib" ;;
    esac
fi
QT_QPA_PLATFORM=offscreen "$T/consumer/consumer" || fail "the consumer program's checks"

finish
