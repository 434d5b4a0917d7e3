# Build the Debian package with CPack into a temporary folder and check its
# control fields, its dependencies and its file list.
. "$(dirname "$0")/lib.sh"

has dpkg-deb || skip "dpkg-deb not found, no Debian package built"
CPACK_COMMAND=${CPACK_COMMAND:-cpack}
[ -x "$DORVANE_BINARY_DIR/bin/dorvane" ] || { echo "FAIL: build the whole tree first" >&2; exit 1; }

# The tree is built already: a generator without a "preinstall" target keeps
# CPack from running a build of the whole folder in the middle of the tests.
if ! "$CPACK_COMMAND" --config "$DORVANE_BINARY_DIR/CPackConfig.cmake" -G DEB -B "$T/pkg" \
        -D CPACK_CMAKE_GENERATOR=Ninja >"$T/cpack.log" 2>&1; then
    cat "$T/cpack.log" >&2
    fail "cpack -G DEB"
    finish
fi
set -- "$T"/pkg/dorvane_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || { ls -l "$T/pkg" >&2; fail "expected one dorvane_*.deb"; finish; }
deb=$1
case "$(basename "$deb")" in
    dorvane_1.1.0_*.deb) ;;
    *) fail "package file name $(basename "$deb") is not dorvane_1.1.0_<arch>.deb" ;;
esac

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = dorvane ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = 1.1.0 ] || fail "Version is '$(field Version)'"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
[ "$(field Maintainer)" = "Dorvane developers <dev@dorvane.invalid>" ] ||
    fail "Maintainer is '$(field Maintainer)'"
desc_lines=$(field Description | wc -l)
[ "$desc_lines" -ge 3 ] || fail "Description has no long part"

# Depends as bare package names, one a line.
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/[ (].*//' | sort -u)
for p in libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 qt6-qpa-plugins \
         libasound2 libmount1 libblkid1 libxcb1 libc6 libstdc++6; do
    # Debian 13 renamed some libraries for the 64-bit time_t move (libasound2t64).
    echo "$depends" | grep -qx -e "$p" -e "${p}t64" || fail "Depends lacks $p: $(field Depends)"
done
# Every dependency has to be a real package: the build machine has them all,
# since it links against them.
if has dpkg-query; then
    for p in $depends; do
        dpkg-query -W "$p" >/dev/null 2>&1 || fail "Depends names $p, which dpkg does not know"
    done
fi

files=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||')
for f in /usr/bin/dorvane /usr/share/dorvane/dorvane.INI /usr/share/dorvane/dorvane.en.INI /usr/bin/gaugedemo \
         /usr/share/applications/dorvane.desktop /usr/share/metainfo/org.dorvane.Dorvane.metainfo.xml \
         /usr/share/icons/hicolor/scalable/apps/dorvane.svg /usr/share/icons/hicolor/48x48/apps/dorvane.png \
         /usr/include/rixlib/DefautJaugeRix.h; do
    echo "$files" | grep -qxF "$f" || fail "package lacks $f"
done
echo "$files" | grep -q '^/usr/lib/\(.*/\)\?librixlib\.so\.1$' || fail "package lacks librixlib.so.1"
echo "$files" | grep -q '^/usr/lib/\(.*/\)\?cmake/rixlib/rixlibConfig\.cmake$' || fail "package lacks rixlib's CMake package"
outside=$(echo "$files" | grep -v -e '^/usr$' -e '^/usr/' -e '^$' -e '^/$' || true)
[ -z "$outside" ] || fail "package installs outside /usr: $outside"
case "$files" in
    *"$DORVANE_BINARY_DIR"*|*_CPack_Packages*) fail "package paths name the build folder" ;;
esac

# The packaged tree as unpacked elsewhere: gaugedemo takes the packaged
# librixlib, and the language file lies in the data folder.
dpkg-deb -x "$deb" "$T/root"
if has ldd; then
    lib=$(resolved_lib "$T/root/usr/bin/gaugedemo" librixlib.so.1)
    case "$lib" in
        "$T/root/usr/"*) ;;
        *) fail "unpacked gaugedemo loads librixlib from '${lib:-nowhere}'" ;;
    esac
fi
cmp -s "$T/root/usr/share/dorvane/dorvane.INI" "$DORVANE_SOURCE_DIR/main/dorvane.INI" ||
    fail "packaged dorvane.INI differs from main/dorvane.INI"

finish
