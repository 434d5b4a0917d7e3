# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/abi.sh on a small library of two releases: an addition passes, a
# class that grows or a function that goes fails, another toolchain skips.
set -u
T=${DORVANE_TEST_TMP:-$(mktemp -d)}
CXX=${CXX_COMPILER:-c++}
check="sh $DORVANE_SOURCE_DIR/scripts/abi.sh"
command -v abidiff >/dev/null 2>&1 || { echo "SKIP: abidiff missing"; exit 77; }
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# lib NAME EXTRA_MEMBER EXTRA_DECL: one exported class behind a pointer.
lib() {
    cat >"$T/$1.cpp" <<SRC
struct Private;
class __attribute__((visibility("default"))) Gauge {
public:
    Gauge();
    int Position() const;
    $3
private:
    Private* d;
    $2
};
struct Private { int position = 0; };
Gauge::Gauge() : d(new Private) {}
int Gauge::Position() const { return d->position; }
$4
SRC
    "$CXX" -g -O1 -shared -fPIC -fvisibility=hidden -o "$T/$1.so" "$T/$1.cpp" ||
        { echo "FAIL: compiling $1" >&2; exit 1; }
}
lib v1 "" "" ""
lib added "" "int Max() const;" "int Gauge::Max() const { return 100; }"
lib grown "int position;" "" ""
lib removed "" "" ""
sed -i 's/^int Gauge::Position.*//; s/^    int Position() const;//' "$T/removed.cpp"
"$CXX" -g -O1 -shared -fPIC -fvisibility=hidden -o "$T/removed.so" "$T/removed.cpp"

TOOLCHAIN=test $check baseline "$T/v1.so" "$T/base" >/dev/null || fail "writing the baseline"
TOOLCHAIN=test $check check "$T/v1.so" "$T/base" >/dev/null || fail "the baseline's own library refused"
TOOLCHAIN=test $check check "$T/added.so" "$T/base" >/dev/null || fail "an added function refused"
for case in grown removed; do
    TOOLCHAIN=test $check check "$T/$case.so" "$T/base" >"$T/$case.log" 2>&1
    rc=$?
    [ "$rc" -eq 1 ] || { cat "$T/$case.log" >&2; fail "$case: status $rc, not 1"; }
done
TOOLCHAIN=other $check check "$T/grown.so" "$T/base" >/dev/null
rc=$?
[ "$rc" -eq 77 ] || fail "another toolchain: status $rc, not 77 (skipped)"

[ "$failures" -eq 0 ] || exit 1
echo "all checks passed"
