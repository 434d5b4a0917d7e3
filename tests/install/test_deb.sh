# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the three Debian packages: control fields, dependencies, file lists,
# symbols. With DORVANE_DEBS (a folder with the .debs and the build's log as
# build.log, as the package stage of CI leaves them) it checks those; else it
# builds them from debian/ first (packaging/build-debs.sh, with lintian).
# Run on the machine that built them: the dependencies must resolve there.
#   DORVANE_SOURCE_DIR=. DORVANE_BINARY_DIR=build sh tests/install/test_deb.sh
. "$(dirname "$0")/lib.sh"

if [ -n "${DORVANE_DEBS:-}" ]; then
    pkg=$DORVANE_DEBS
else
    has dpkg-buildpackage && has dh && has lintian ||
        skip "dpkg-buildpackage, debhelper or lintian not found (scripts/deps.sh deb installs them)"
    pkg=$T/pkg
    if ! LINTIAN_FAIL_ON=error sh "$DORVANE_SOURCE_DIR/packaging/build-debs.sh" "$pkg" \
            >"$T/build-debs.log" 2>&1; then
        cat "$T/build-debs.log" >&2
        fail "building the packages"
        finish
    fi
fi
version=$(dpkg-parsechangelog -l "$DORVANE_SOURCE_DIR/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
lib=/usr/lib/$multiarch
upstream=$(sed -n 's/^project(Dorvane VERSION \([0-9.]*\).*/\1/p' "$DORVANE_SOURCE_DIR/CMakeLists.txt")
[ "${version%%-*}" = "$upstream" ] ||
    fail "debian/changelog is at $version, the project at $upstream"

deb() { echo "$pkg/${1}_${version}_${arch}.deb"; }
for p in dorvane librixlib1 librixlib-dev; do
    [ -f "$(deb $p)" ] || { ls -l "$pkg" >&2; fail "no $(basename "$(deb $p)")"; finish; }
done
field() { dpkg-deb -f "$(deb "$1")" "$2"; }
# Dependencies as bare package names, one a line.
depends() { field "$1" Depends | tr ',' '\n' | sed 's/^ *//; s/[ (].*//' | sort -u; }
files() { dpkg-deb -c "$(deb "$1")" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./|/|'; }

# Package, section, and a long description for each.
while read -r p section; do
    [ "$(field $p Package)" = "$p" ] || fail "$p: Package is '$(field $p Package)'"
    [ "$(field $p Version)" = "$version" ] || fail "$p: Version is '$(field $p Version)'"
    [ "$(field $p Section)" = "$section" ] || fail "$p: Section is '$(field $p Section)', not $section"
    [ "$(field $p Maintainer)" = "Dorvane developers <dev@dorvane.invalid>" ] ||
        fail "$p: Maintainer is '$(field $p Maintainer)'"
    [ "$(field $p Description | wc -l)" -ge 3 ] || fail "$p: Description has no long part"
done <<LIST
dorvane utils
librixlib1 libs
librixlib-dev libdevel
LIST

# What each package has to depend on: the linked libraries (found by
# dpkg-shlibdeps), the sound libraries and the label reader that Dorvane
# loads only when needed, and for the -dev package the very library build
# and Qt's own development files that the CMake package asks for.
while read -r p needs; do
    d=$(depends $p)
    for n in $needs; do
        # Debian 13 renamed some libraries for the 64-bit time_t move (libqt6core6t64).
        echo "$d" | grep -qx -e "$n" -e "${n}t64" || fail "$p: Depends lacks $n: $(field $p Depends)"
    done
done <<LIST
dorvane libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 libasound2 libpulse0 libblkid1 libxcb1 libc6 libstdc++6 librixlib1
librixlib1 libqt6core6 libqt6widgets6 libc6 libstdc++6
librixlib-dev librixlib1 qt6-base-dev
LIST
field librixlib-dev Depends | grep -q "librixlib1 (= $version)" ||
    fail "librixlib-dev does not depend on the same librixlib1 version: $(field librixlib-dev Depends)"
# Every other dependency is installed on the build machine, which links
# them, under its own name or as a name an installed package provides
# (libasound2t64 provides libasound2).
dpkg-query -W -f='${Provides}\n' | tr ',' '\n' | sed 's/^ *//; s/ .*//' | sort -u >"$T/provided"
for p in dorvane librixlib1 librixlib-dev; do
    for n in $(depends $p); do
        case "$n" in librixlib1) continue ;; esac
        dpkg-query -W "$n" >/dev/null 2>&1 || grep -qxF "$n" "$T/provided" ||
            fail "$p: Depends names $n, which no installed package is or provides"
    done
done

# The files, package by package: each file has to be where it is listed, and
# each package holds nothing beyond its own.
while read -r p f; do
    files $p | grep -qxF "$f" || fail "$p lacks $f"
done <<LIST
dorvane /usr/bin/dorvane
dorvane /usr/bin/gaugedemo
dorvane /usr/share/dorvane/dorvane.INI
dorvane /usr/share/dorvane/dorvane.en.INI
dorvane /usr/share/applications/dorvane.desktop
dorvane /usr/share/metainfo/org.dorvane.dorvane.metainfo.xml
dorvane /usr/share/icons/hicolor/scalable/apps/dorvane.svg
dorvane /usr/share/icons/hicolor/48x48/apps/dorvane.png
dorvane /usr/share/man/man1/dorvane.1.gz
dorvane /usr/share/man/man1/gaugedemo.1.gz
dorvane /usr/share/doc/dorvane/copyright
dorvane /usr/share/doc/dorvane/changelog.gz
librixlib1 $lib/librixlib.so.1
librixlib1 $lib/librixlib.so.$upstream
librixlib1 /usr/share/doc/librixlib1/copyright
librixlib-dev $lib/librixlib.so
librixlib-dev /usr/include/rixlib/DefautJaugeRix.h
librixlib-dev $lib/cmake/rixlib/rixlibConfig.cmake
librixlib-dev $lib/cmake/rixlib/rixlibConfigVersion.cmake
librixlib-dev $lib/cmake/rixlib/rixlibTargets.cmake
librixlib-dev $lib/qt6/plugins/designer/librixlib_designer.so
LIST
stray=$(files librixlib1 | grep -v -e "^$lib/librixlib\.so\.1" -e '^/usr/share/doc/librixlib1/' || true)
[ -z "$stray" ] || fail "librixlib1 holds more than the library: $stray"
stray=$(files librixlib-dev | grep -v -e "^$lib/librixlib\.so$" -e '^/usr/include/rixlib/' \
    -e "^$lib/cmake/rixlib/" -e "^$lib/qt6/plugins/designer/" -e '^/usr/share/doc/librixlib-dev/' || true)
[ -z "$stray" ] || fail "librixlib-dev holds more than the development files: $stray"
files dorvane | grep -q -e '/include/' -e 'librixlib' -e '/cmake/' && fail "dorvane holds library or development files"
stray=$(files dorvane | grep '^/usr/bin/' | grep -v -e '^/usr/bin/dorvane$' -e '^/usr/bin/gaugedemo$' || true)
[ -z "$stray" ] || fail "/usr/bin holds more than the two programs: $stray"
for p in dorvane librixlib1 librixlib-dev; do
    outside=$(files $p | grep -v '^/usr/' || true)
    [ -z "$outside" ] || fail "$p installs outside /usr: $outside"
done
dups=$(for p in dorvane librixlib1 librixlib-dev; do files $p; done | sort | uniq -d)
[ -z "$dups" ] || fail "files in two packages: $dups"

# The shared library's package carries its symbols file and the ldconfig
# trigger that dpkg runs for it.
dpkg-deb --ctrl-tarfile "$(deb librixlib1)" | tar -t >"$T/ctrl.txt"
for c in ./symbols ./shlibs ./triggers; do
    grep -qxF "$c" "$T/ctrl.txt" || fail "librixlib1 has no $c control file"
done
dpkg-deb --ctrl-tarfile "$(deb librixlib1)" | tar -xO ./symbols | grep -q '^ DefautJaugeRix_Initialize@Base ' ||
    fail "librixlib1's symbols file lacks DefautJaugeRix_Initialize"
# A symbol of the library's own that debian/librixlib1.symbols does not list
# would get no version of its own, so a program using it could be installed
# with an older librixlib1 that lacks it. dpkg-gensymbols shows such symbols
# as added lines of its diff in the build log.
# Only the library's own: Qt's inline code instantiated for the class
# (QtPrivate::...<TDefautJaugeRix>) differs between Qt releases.
new=$(grep '^+ ' "$pkg/build.log" | c++filt | grep -E \
    '^\+ (TDefautJaugeRix::|DefautJaugeRix_|(typeinfo|typeinfo name|vtable) for TDefautJaugeRix@|non-virtual thunk to TDefautJaugeRix::)' || true)
[ -z "$new" ] ||
    fail "debian/librixlib1.symbols lacks symbols of the library (run packaging/update-symbols.sh): $new"
# The other way round: a listed symbol the library no longer has breaks
# every program built against it. dpkg-gensymbols does not report a c++
# pattern that matched nothing, so compare the lists here.
dpkg-deb --ctrl-tarfile "$(deb librixlib1)" | tar -xO ./symbols | grep '^ ' | awk '{ print $1 }' |
    c++filt | sort -u >"$T/built-symbols"
sed -n 's/^ (c++)"\(.*\)" [^ ]*$/\1/p; s/^ \([A-Za-z_][^ ]*@Base\) [^ ]*$/\1/p' \
    "$DORVANE_SOURCE_DIR/debian/librixlib1.symbols" | sort -u >"$T/listed-symbols"
gone=$(comm -23 "$T/listed-symbols" "$T/built-symbols")
[ -z "$gone" ] ||
    fail "librixlib.so.1 lost symbols that debian/librixlib1.symbols lists (a public one gone needs a new soname; a private one: packaging/update-symbols.sh): $gone"

# The three unpacked into one tree: nothing has a run path (in the standard
# folders none is needed, and one left over would make a program prefer a
# folder beside it), gaugedemo takes the packaged librixlib by its soname,
# the language files are the source's, and the manual pages read cleanly.
for p in dorvane librixlib1 librixlib-dev; do dpkg-deb -x "$(deb $p)" "$T/root"; done
if has readelf; then
    for f in /usr/bin/dorvane /usr/bin/gaugedemo "$lib/librixlib.so.$upstream" \
             "$lib/qt6/plugins/designer/librixlib_designer.so"; do
        rp=$(readelf -d "$T/root$f" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]/\2/p')
        [ -z "$rp" ] || fail "$f has the run path $rp"
    done
fi
if has ldd; then
    got=$(export LD_LIBRARY_PATH="$T/root$lib"; resolved_lib "$T/root/usr/bin/gaugedemo" librixlib.so.1)
    case "$got" in
        "$T/root/usr/"*) ;;
        *) fail "unpacked gaugedemo loads librixlib from '${got:-nowhere}'" ;;
    esac
fi
for f in dorvane.INI dorvane.en.INI; do
    cmp -s "$T/root/usr/share/dorvane/$f" "$DORVANE_SOURCE_DIR/main/$f" ||
        fail "packaged $f differs from main/$f"
done
if has man; then
    for m in dorvane gaugedemo; do
        warn=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$T/root/usr/share/man/man1/$m.1.gz" 2>&1 >/dev/null)
        [ -z "$warn" ] || fail "man reports on $m.1: $warn"
    done
else
    echo "note: man not found, manual pages not rendered"
fi

finish
