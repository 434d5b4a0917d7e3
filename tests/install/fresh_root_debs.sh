#!/bin/sh
# CI stage: the Debian packages, built and installed on pristine Debian 12
# roots made by mmdebstrap from the host's apt sources.
# 1. A buildd root gets what debian/control's Build-Depends names and builds
#    the packages (dpkg-buildpackage): a missing build dependency fails here.
#    lintian on the host must be clean on the .changes.
# 2. A minbase root runs fresh_root_inside.sh: apt installs the three .debs,
#    dorvane and gaugedemo run under Xvfb, a small project builds against
#    librixlib-dev, and the purge leaves no file behind.
# Needs root and the archive (downloads are kept in DORVANE_APT_CACHE).
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "fresh_root_debs: run as root (mmdebstrap, chroot)" >&2; exit 1; }
sh "$top/scripts/deps.sh" deb
suite=${DORVANE_SUITE:-bookworm}
cache=${DORVANE_APT_CACHE:-/var/cache/dorvane-ci/$suite}
mkdir -p "$cache"
work=$(mktemp -d "${TMPDIR:-/var/tmp}/dorvane-debs.XXXXXX")

cleanup() {
    # The mounts live in private namespaces that are gone by now; refuse to
    # delete through one that is somehow still there.
    if grep -q " $work/" /proc/self/mounts; then
        echo "fresh_root_debs: something under $work is still mounted, left in place" >&2
    else
        rm -rf --one-file-system "$work"
    fi
}
trap cleanup EXIT

# The host's own sources, so that no archive is written down here.
set --
for line in $(awk -v suite="$suite" '
        /^URIs:/ { u = $2 }
        /^Suites:/ { for (i = 2; i <= NF; i++) { s = $i; sub(/^bookworm/, suite, s); print u "|" s } }
    ' /etc/apt/sources.list.d/*.sources); do
    set -- "$@" "deb ${line%%|*} ${line#*|} main"
done
[ $# -gt 0 ] || { echo "fresh_root_debs: no deb822 apt sources found on the host" >&2; exit 1; }

# make_root VARIANT ROOT PACKAGES SOURCES...: a root whose downloads go
# through the shared cache.
make_root() {
    variant=$1 dir=$2 include=$3
    shift 3
    mmdebstrap --variant="$variant" --components=main --include="$include" \
        --skip=essential/unlink --skip=cleanup/apt/lists \
        --setup-hook='mkdir -p "$1"/var/cache/apt/archives' \
        --setup-hook="sync-in $cache /var/cache/apt/archives/" \
        --customize-hook="sync-out /var/cache/apt/archives $cache" \
        "$suite" "$dir" "$@"
    cp -L /etc/resolv.conf "$dir/etc/resolv.conf"
}

# in_root ROOT SCRIPT: runs the sh script as root in ROOT, with /proc, /sys
# and /dev, the apt cache, and "/" a mount point, all in a private mount
# namespace that vanishes with it.
in_root() {
    unset DISPLAY WAYLAND_DISPLAY
    unshare -m --propagation private sh -c '
        set -e
        root=$1 cache=$2 script=$3
        mount --rbind "$root" "$root"
        for d in proc sys dev; do mount --rbind "/$d" "$root/$d"; done
        mount --bind "$cache" "$root/var/cache/apt/archives"
        chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
            DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 sh -c "$script"
    ' sh "$1" "$cache" "$2"
}

echo "== build in a buildd root"
build=$work/build
make_root buildd "$build" git "$@"
mkdir -p "$build/src/dorvane"
# The files git knows of, as they are in the working tree.
(cd "$top" && git ls-files -co --exclude-standard -z) |
    (cd "$top" && xargs -0 cp -P --parents -t "$build/src/dorvane")
in_root "$build" "cd /src/dorvane && apt-get build-dep -y -q --no-install-recommends ./ >/tmp/build-dep.log &&
    DEB_BUILD_OPTIONS=parallel=${JOBS:-4} dpkg-buildpackage -us -uc -b" >"$work/build.log" 2>&1 || {
    tail -n 60 "$work/build.log" >&2
    echo "fresh_root_debs: the build in the buildd root failed" >&2
    exit 1
}
mkdir -p "$work/debs"
cp "$build"/src/*.deb "$build"/src/*.changes "$build"/src/*.buildinfo "$work/debs/"
lintian --fail-on error,warning --display-info --tag-display-limit 0 "$work"/debs/dorvane_*.changes ||
    { echo "fresh_root_debs: lintian is not clean" >&2; exit 1; }

echo "== install, run and purge in a minbase root"
# Only the tools the check itself uses: the packages' own dependencies have
# to come from their Depends fields.
root=$work/root
make_root minbase "$root" passwd,xvfb,xauth,x11-utils,cmake,g++,make "$@"
mkdir -p "$root/srv/dorvane"
cp "$work"/debs/dorvane_*.deb "$work"/debs/librixlib1_*.deb "$work"/debs/librixlib-dev_*.deb "$root/srv/dorvane/"
cp -r "$top/tests/install/consumer" "$root/srv/dorvane/consumer"
cp "$top/tests/install/fresh_root_inside.sh" "$root/srv/dorvane/"
in_root "$root" "sh /srv/dorvane/fresh_root_inside.sh"
