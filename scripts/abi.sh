# SPDX-License-Identifier: GPL-3.0-or-later
# rixlib's binary interface against the committed baseline.
#   scripts/abi.sh check    LIB [BASELINE_DIR]   fails on an incompatible change
#   scripts/abi.sh baseline LIB [BASELINE_DIR]   writes the baseline from LIB
# BASELINE_DIR defaults to gauge/abi; it holds librixlib.abi (abidw's record)
# and toolchain (the compiler and Qt it was taken with). TOOLCHAIN names this
# build's; a check under another toolchain is skipped (exit 77), since the
# record then also differs in the compiler's and Qt's own types.
# Exit: 0 the interface kept (additions pass), 1 changed or an error, 77
# skipped. A release that adds to the interface takes a new baseline.
set -eu
mode=${1:-}
lib=${2:-}
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${3:-$top/gauge/abi}
toolchain=${TOOLCHAIN:-unknown}
case "$mode" in check|baseline) ;; *)
    echo "usage: scripts/abi.sh check|baseline LIB [BASELINE_DIR]" >&2; exit 2 ;;
esac
[ -f "$lib" ] || { echo "abi: no library at '$lib'" >&2; exit 1; }
if ! command -v abidiff >/dev/null 2>&1 || ! command -v abidw >/dev/null 2>&1; then
    echo "SKIP: abidw and abidiff missing (package abigail-tools)"
    exit 77
fi

# Paths and source lines are left out, so that the record changes only when
# the interface does.
record() {
    abidw --drop-private-types --exported-interfaces-only --drop-undefined-syms \
        --no-show-locs --no-comp-dir-path --no-corpus-path --type-id-style hash \
        --out-file "$2" "$1"
}

if [ "$mode" = baseline ]; then
    mkdir -p "$dir"
    record "$lib" "$dir/librixlib.abi"
    printf '%s\n' "$toolchain" >"$dir/toolchain"
    echo "abi: baseline written to $dir from $lib ($toolchain)"
    exit 0
fi

[ -f "$dir/librixlib.abi" ] || { echo "abi: no baseline in $dir" >&2; exit 1; }
base_toolchain=$(cat "$dir/toolchain" 2>/dev/null || echo unknown)
if [ "$base_toolchain" != "$toolchain" ]; then
    echo "SKIP: the baseline was taken with $base_toolchain, this build uses $toolchain"
    exit 77
fi
rc=0
abidiff --no-added-syms "$dir/librixlib.abi" "$lib" || rc=$?
# abidiff's status is a bit set: 1 error, 2 usage, 4 a change, 8 an
# incompatible change. Additions are not counted (--no-added-syms); any other
# change fails, since abidiff marks a class that grows as a change only. It
# also counts a new override of a virtual of QWidget as a change, although
# the table of virtuals keeps its layout: such a release checks that by hand
# and takes a new baseline.
if [ $((rc & 3)) -ne 0 ]; then
    echo "abi: abidiff failed (status $rc)" >&2
    exit 1
fi
if [ "$rc" -ne 0 ]; then
    echo "abi: $lib changes the binary interface of the baseline in $dir" >&2
    exit 1
fi
echo "abi: $lib keeps the interface of the baseline"
exit 0
