#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages from a copy of this tree and checks them with
# lintian. dpkg-buildpackage writes its results beside the source folder, so
# the copy keeps them (and the debian/ build folders) out of the tree.
# Usage: packaging/build-debs.sh [OUTDIR]   (default: a new temporary folder)
# The .deb, .changes and .buildinfo files end up in OUTDIR; JOBS sets the
# build's parallel jobs (default: all cores). LINTIAN_FAIL_ON lists the
# lintian severities that fail (default error,warning; none skips lintian).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$(mktemp -d)}
mkdir -p "$out"
out=$(cd "$out" && pwd)
for tool in dpkg-buildpackage dh lintian; do
    command -v "$tool" >/dev/null 2>&1 ||
        { echo "build-debs: $tool not found (scripts/deps.sh deb installs it)" >&2; exit 1; }
done

src=$out/dorvane-src
rm -rf "$src"
mkdir -p "$src"
# The files git knows of, as they are in the working tree (edits included),
# plus new files not ignored; no build folders, no history. Outside a git
# checkout, everything but the build folders.
if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$top" && git ls-files -co --exclude-standard -z) |
        (cd "$top" && xargs -0 cp -P --parents -t "$src")
else
    (cd "$top" && find . -mindepth 1 -maxdepth 1 ! -name 'build*' ! -name .git -exec cp -a -t "$src" {} +)
fi

(cd "$src" && DEB_BUILD_OPTIONS="parallel=${JOBS:-$(nproc 2>/dev/null || echo 2)} ${DEB_BUILD_OPTIONS:-}" \
    dpkg-buildpackage -us -uc -b) >"$out/build.log" 2>&1 || {
    tail -n 60 "$out/build.log" >&2
    echo "build-debs: dpkg-buildpackage failed, whole log in $out/build.log" >&2
    exit 1
}
rm -rf "$src"

set -- "$out"/dorvane_*.changes
[ -f "$1" ] || { echo "build-debs: no .changes file in $out" >&2; exit 1; }
[ "${LINTIAN_FAIL_ON:-}" != none ] || { echo "build-debs: packages in $out"; exit 0; }
lintian --fail-on "${LINTIAN_FAIL_ON:-error,warning}" --display-info --tag-display-limit 0 "$1" >"$out/lintian.log" 2>&1 || {
    cat "$out/lintian.log" >&2
    echo "build-debs: lintian is not clean on $(basename "$1")" >&2
    exit 1
}
cat "$out/lintian.log"
echo "build-debs: packages in $out"
