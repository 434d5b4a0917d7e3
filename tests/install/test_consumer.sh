# SPDX-License-Identifier: GPL-3.0-or-later
# Build a small outside project and the documented example against the
# installed (and then moved) rixlib with find_package(rixlib), and run them
# headless.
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

# The example of docs/rixlib.md, built the way the page says.
if ! { "$CMAKE_COMMAND" -S "$DORVANE_SOURCE_DIR/docs/rixlib-example" -B "$T/example" \
           -DCMAKE_PREFIX_PATH="$P" ${CXX_COMPILER:+-DCMAKE_CXX_COMPILER="$CXX_COMPILER"} \
           -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" &&
       "$CMAKE_COMMAND" --build "$T/example"; } >"$T/example.log" 2>&1; then
    cat "$T/example.log" >&2
    fail "building docs/rixlib-example"
elif ! QT_QPA_PLATFORM=offscreen "$T/example/rixlib_example" --grab "$T/example.png" || [ ! -s "$T/example.png" ]; then
    fail "docs/rixlib-example wrote no picture of its window"
fi
[ ! -e "$P/include/rixlib/ColorNames.h" ] || fail "Dorvane's own colour names were installed"

finish
