#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Rewrites debian/librixlib1.symbols from a fresh package build: the
# library's own symbols as c++ patterns with the version that first had them
# (new ones get the changelog's version); what the compiler emits from Qt's
# and the standard library's inline code is marked optional, since another
# compiler or Qt release emits other such symbols.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
LINTIAN_FAIL_ON=none sh "$top/packaging/build-debs.sh" "$out" >/dev/null
set -- "$out"/librixlib1_*.deb
{
    echo 'librixlib.so.1 librixlib1 #MINVER#'
    echo '* Build-Depends-Package: librixlib-dev'
    dpkg-deb --ctrl-tarfile "$1" | tar -xO ./symbols | grep '^ ' | while read -r sym version; do
        name=$(echo "$sym" | c++filt)
        case "$name" in
            "$sym") echo " $sym $version" ;;     # a C name
            DefautJaugeRix_*|TDefautJaugeRix::*|*" for TDefautJaugeRix@Base"|*" to TDefautJaugeRix::"*)
                echo " (c++)\"$name\" $version" ;;
            *) echo " (c++|optional=inline)\"$name\" $version" ;;
        esac
    done | LC_ALL=C sort -u
} >"$top/debian/librixlib1.symbols"
echo "update-symbols: debian/librixlib1.symbols rewritten; check the diff before committing"
