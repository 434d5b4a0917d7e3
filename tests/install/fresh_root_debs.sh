#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# CI stage: the Debian packages of one release, built and checked on pristine
# roots made by mmdebstrap from the host's apt sources (scripts/ci/lib.sh).
#   tests/install/fresh_root_debs.sh [bookworm|trixie]   (default bookworm)
# 1. A buildd root gets what debian/control's Build-Depends names and builds
#    the packages (dpkg-buildpackage): a missing build dependency fails here.
#    That release's lintian must be clean on the .changes, and the package
#    checks (tests/install/test_deb.sh) must pass there.
# 2. A minbase root runs fresh_root_inside.sh: apt installs the three .debs,
#    the package's own tests (debian/tests) run as a plain user, and the
#    purge leaves no file behind.
# Needs root and the archive. JOBS sets the build's parallel jobs;
# CI_CCACHE_DIR shares a compiler cache with the build root.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
. "$top/scripts/ci/lib.sh"
[ "$(id -u)" -eq 0 ] || { echo "fresh_root_debs: run as root (mmdebstrap, chroot)" >&2; exit 1; }
suite=${1:-${DORVANE_SUITE:-bookworm}}
sh "$top/scripts/deps.sh" deb
work=$(mktemp -d "${TMPDIR:-/var/tmp}/dorvane-debs-$suite.XXXXXX")
logs=${FRESH_ROOT_LOGS:-$top/build-fresh/debs-$suite}
rm -rf "$logs"
mkdir -p "$logs"
root_pid=""
trap '[ -z "$root_pid" ] || wait "$root_pid"; ci_remove_root "$work/build" && ci_remove_root "$work/root" && rm -rf "$work"' EXIT

# copy_tree DEST: the files git knows of, as they are in the working tree.
copy_tree() {
    mkdir -p "$1"
    (cd "$top" && git ls-files -co --exclude-standard -z) |
        (cd "$top" && xargs -0 cp -P --parents -t "$1")
}

# An older release's lintian does not know the policy version the package
# follows yet, and says so.
suppress=""
[ "$suite" = bookworm ] && suppress="--suppress-tags newer-standards-version"

echo "== $suite: build in a buildd root"
build=$work/build
ci_make_root buildd "$suite" "$build" ccache >"$logs/mmdebstrap-build.log" 2>&1 ||
    { tail -n 30 "$logs/mmdebstrap-build.log" >&2; exit 1; }
copy_tree "$build/src/dorvane"

# The minbase root of step 2 is made while the packages build: its time goes
# to apt and dpkg, which leave the processors to the compiler.
# Only what the check and the package's tests (debian/tests/control) name:
# the packages' own dependencies have to come from their Depends fields.
root=$work/root
ci_make_root minbase "$suite" "$root" passwd,xvfb,xauth,x11-utils,cmake,g++,make >"$logs/mmdebstrap-root.log" 2>&1 &
root_pid=$!

CI_ROOT_ENV=(CCACHE_BASEDIR=/src/dorvane)
ci_in_root "$build" sh -c "cd /src/dorvane && apt-get build-dep -y -q --no-install-recommends ./ >/tmp/build-dep.log &&
    DEB_BUILD_OPTIONS=parallel=${JOBS:-$(nproc)} dpkg-buildpackage -us -uc -b" >"$logs/build.log" 2>&1 || {
    tail -n 60 "$logs/build.log" >&2
    echo "fresh_root_debs: the build in the $suite buildd root failed" >&2
    exit 1
}
mkdir -p "$build/debs"
cp "$build"/src/*.deb "$build"/src/*.changes "$build"/src/*.buildinfo "$build/debs/"
cp "$logs/build.log" "$build/debs/build.log"

echo "== $suite: lintian and the package checks in the build root"
CI_ROOT_ENV=(DORVANE_DEBS=/debs DORVANE_SOURCE_DIR=/src/dorvane DORVANE_BINARY_DIR=/nonexistent)
ci_in_root "$build" sh -c "apt-get install -y -q --no-install-recommends lintian >/tmp/lintian-install.log 2>&1 &&
    lintian --fail-on error,warning $suppress --display-info --tag-display-limit 0 /debs/dorvane_*.changes" \
    >"$logs/lintian.log" 2>&1 || {
    cat "$logs/lintian.log" >&2
    echo "fresh_root_debs: lintian ($suite) is not clean" >&2
    exit 1
}
cat "$logs/lintian.log"
ci_in_root "$build" sh /src/dorvane/tests/install/test_deb.sh >"$logs/test_deb.log" 2>&1 || {
    cat "$logs/test_deb.log" >&2
    echo "fresh_root_debs: the package checks failed on $suite" >&2
    exit 1
}
tail -n 1 "$logs/test_deb.log"

echo "== $suite: install, test and purge in a minbase root"
rc=0
wait "$root_pid" || rc=$?
root_pid=""
[ "$rc" = 0 ] || { tail -n 30 "$logs/mmdebstrap-root.log" >&2; exit 1; }
copy_tree "$root/srv/dorvane/src"
cp "$build"/debs/*.deb "$root/srv/dorvane/"
chmod -R a+rX "$root/srv/dorvane"
CI_ROOT_ENV=()
ci_in_root "$root" sh /srv/dorvane/src/tests/install/fresh_root_inside.sh 2>&1 | tee "$logs/inside.log"
