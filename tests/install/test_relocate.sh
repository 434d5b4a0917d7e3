# SPDX-License-Identifier: GPL-3.0-or-later
# Install into a prefix, move the tree elsewhere, and run both programs from
# the moved tree: every run path has to be relative to the executable.
. "$(dirname "$0")/lib.sh"

install_tree "$T/stage"
mkdir -p "$T/moved"
mv "$T/stage" "$T/moved/prefix"
P=$T/moved/prefix

for f in bin/dorvane share/dorvane/dorvane.INI share/dorvane/dorvane.en.INI bin/gaugedemo lib/librixlib.so.1 \
         share/applications/dorvane.desktop share/metainfo/org.dorvane.dorvane.metainfo.xml \
         share/icons/hicolor/scalable/apps/dorvane.svg share/icons/hicolor/48x48/apps/dorvane.png \
         include/rixlib/DefautJaugeRix.h include/rixlib/rixlib_export.h lib/cmake/rixlib/rixlibConfig.cmake \
         share/man/man1/dorvane.1 share/man/man1/gaugedemo.1; do
    [ -e "$P/$f" ] || fail "missing after install: $f"
done
for f in dorvane.INI dorvane.en.INI; do
    cmp -s "$P/share/dorvane/$f" "$DORVANE_SOURCE_DIR/main/$f" ||
        fail "share/dorvane/$f differs from main/$f"
done
# The language files are data, not beside the program.
[ ! -e "$P/bin/dorvane.INI" ] || fail "bin/dorvane.INI is installed; it would rule over every other language file"

if has readelf; then
    for f in "$P/bin/dorvane" "$P/bin/gaugedemo" "$P"/lib/librixlib.so.1; do
        rp=$(readelf -d "$f" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]/\2/p')
        [ -n "$rp" ] || continue
        case ":$rp:" in
            *::*) fail "$(basename "$f") has an empty run path entry: '$rp'" ;;
        esac
        for entry in $(echo "$rp" | tr ':' ' '); do
            case "$entry" in
                '$ORIGIN'*) ;;
                *) fail "$(basename "$f") has a run path entry not relative to itself: $entry" ;;
            esac
        done
    done
else
    echo "note: readelf not found, run paths not inspected"
fi

if has ldd; then
    lib=$(resolved_lib "$P/bin/gaugedemo" librixlib.so.1)
    [ "$lib" = "$P/bin/../lib/librixlib.so.1" ] || [ "$lib" = "$P/lib/librixlib.so.1" ] ||
        fail "moved gaugedemo loads librixlib from '${lib:-nowhere}', not from $P/lib"
fi

run_briefly dorvane "$P/bin/dorvane"
run_briefly gaugedemo "$P/bin/gaugedemo"

# When Dorvane writes its start-at-login entry, it has to start this very
# executable, wherever the tree was moved to.
autostart=${XDG_CONFIG_HOME:-$HOME/.config}/autostart/dorvane.desktop
if [ -f "$autostart" ]; then
    exec_line=$(sed -n 's/^Exec=//p' "$autostart")
    exec_path=$(echo "$exec_line" | sed 's/^"\(.*\)"$/\1/')
    [ "$exec_path" = "$P/bin/dorvane" ] ||
        fail "autostart entry starts '$exec_line', not $P/bin/dorvane"
    if has desktop-file-validate; then
        desktop-file-validate "$autostart" || fail "autostart entry is not a valid desktop entry"
    fi
fi

finish
