#!/bin/sh
# CI stage: the Debian packages on a pristine Debian 12 root. Builds them
# (packaging/build-debs.sh: lintian clean), makes a minbase root with
# mmdebstrap from the host's apt sources, and runs fresh_root_inside.sh in it:
# apt installs the three .debs, dorvane and gaugedemo run under Xvfb, a small
# project builds against librixlib-dev, and the purge leaves no file behind.
# Needs root and the archive (downloads are kept in DORVANE_APT_CACHE).
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "fresh_root_debs: run as root (mmdebstrap, chroot)" >&2; exit 1; }
sh "$top/scripts/deps.sh" deb
suite=${DORVANE_SUITE:-bookworm}
cache=${DORVANE_APT_CACHE:-/var/cache/dorvane-ci/$suite}
mkdir -p "$cache"
work=$(mktemp -d "${TMPDIR:-/var/tmp}/dorvane-debs.XXXXXX")
root=$work/root

cleanup() {
    # The mounts live in a private namespace that is gone by now; refuse to
    # delete through one that is somehow still there.
    if grep -q " $root[/ ]" /proc/self/mounts; then
        echo "fresh_root_debs: $root is still mounted, left in place" >&2
    else
        rm -rf --one-file-system "$work"
    fi
}
trap cleanup EXIT

JOBS=${JOBS:-4} sh "$top/packaging/build-debs.sh" "$work/debs"

# The host's own sources, so that no archive is written down here.
set --
for line in $(awk -v suite="$suite" '
        /^URIs:/ { u = $2 }
        /^Suites:/ { for (i = 2; i <= NF; i++) { s = $i; sub(/^bookworm/, suite, s); print u "|" s } }
    ' /etc/apt/sources.list.d/*.sources); do
    set -- "$@" "deb ${line%%|*} ${line#*|} main"
done
[ $# -gt 0 ] || { echo "fresh_root_debs: no deb822 apt sources found on the host" >&2; exit 1; }

# Only the tools the check itself uses: the packages' own dependencies have
# to come from their Depends fields.
mmdebstrap --variant=minbase --components=main \
    --include=passwd,xvfb,xauth,x11-utils,cmake,g++,make \
    --skip=essential/unlink --skip=cleanup/apt/lists \
    --setup-hook='mkdir -p "$1"/var/cache/apt/archives' \
    --setup-hook="sync-in $cache /var/cache/apt/archives/" \
    --customize-hook="sync-out /var/cache/apt/archives $cache" \
    "$suite" "$root" "$@"

mkdir -p "$root/srv/dorvane"
cp "$work"/debs/dorvane_*.deb "$work"/debs/librixlib1_*.deb "$work"/debs/librixlib-dev_*.deb "$root/srv/dorvane/"
cp -r "$top/tests/install/consumer" "$root/srv/dorvane/consumer"
cp "$top/tests/install/fresh_root_inside.sh" "$root/srv/dorvane/"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"

unset DISPLAY WAYLAND_DISPLAY
unshare -m --propagation private sh -c '
    set -e
    root=$1 cache=$2
    mount --rbind "$root" "$root"
    for d in proc sys dev; do mount --rbind "/$d" "$root/$d"; done
    mount --bind "$cache" "$root/var/cache/apt/archives"
    chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
        sh /srv/dorvane/fresh_root_inside.sh
' sh "$root" "$cache"
