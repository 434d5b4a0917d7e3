#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# CI: the README's two commands on a machine like a new user's.
#
#   scripts/ci/fresh-root.sh bookworm|trixie
#
# Builds one minimal root of that release (mmdebstrap, minbase, plus git,
# ca-certificates and ccache) from the host's own apt sources, clones the
# commit under test into it with the root's git and runs both commands there
# in one build folder, with an empty environment and no display:
#   bookworm: scripts/run.sh until build/screenshot.png, Ctrl+C, then scripts/test.sh;
#   trixie:   scripts/test.sh, then scripts/run.sh the same way;
# so each order is tried on one release. It requires the screenshot, a clean
# stop that leaves no temporary folder and nothing in the user's settings,
# and a CTest closing line with more than zero tests.
#
# Needs root. JOBS is passed on. CI_CCACHE_DIR (a host folder) shares a
# compiler cache with the root, CI_APT_CACHE the package cache (scripts/ci/lib.sh).
# FRESH_ROOT_LOGS (default build-fresh/<suite>) receives the logs and the
# screenshot; FRESH_ROOT_KEEP=1 keeps the root for a look afterwards.
set -euo pipefail

suite=${1:-}
case $suite in
    bookworm|trixie) ;;
    *) echo "usage: scripts/ci/fresh-root.sh bookworm|trixie" >&2; exit 2 ;;
esac
[ "$(id -u)" -eq 0 ] || { echo "fresh-root: needs root (mmdebstrap, chroot, mounts)" >&2; exit 1; }
self=$(readlink -f "$0")
cd "$(dirname "$self")/../.."
. scripts/ci/lib.sh
start=$(date +%s)
sh scripts/deps.sh fresh-root
commit=$(git rev-parse HEAD)
logs=${FRESH_ROOT_LOGS:-$PWD/build-fresh/$suite}
rm -rf "$logs"
mkdir -p "$logs"
logs=$(cd "$logs" && pwd)
ci_sources "$suite" >"$logs/sources.list"

root=$(mktemp -d "${TMPDIR:-/var/tmp}/dorvane-fresh-$suite.XXXXXX")
finish() {
    local rc=$?
    trap - EXIT INT TERM
    if [ "${FRESH_ROOT_KEEP:-0}" = 1 ]; then
        echo "root kept in $root"
    else
        ci_remove_root "$root" || true
    fi
    echo "fresh-root $suite: $(( $(date +%s) - start )) s in all ($([ "$rc" = 0 ] && echo passed || echo FAILED)); logs in $logs"
    exit "$rc"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

echo "== $suite: minimal root in $root, commit $commit"
t=$(date +%s)
ci_make_root minbase "$suite" "$root" ca-certificates,git,ccache >"$logs/mmdebstrap.log" 2>&1 ||
    { tail -n 30 "$logs/mmdebstrap.log" >&2; exit 1; }
mkdir -p "$root/home/user"
git bundle create -q "$root/tmp/dorvane.bundle" HEAD
echo "root: $(( $(date +%s) - t )) s"

src=/home/user/dorvane
tree=$root$src
CI_ROOT_ENV=(CCACHE_BASEDIR=$src)
ci_in_root "$root" git -c advice.detachedHead=false -c init.defaultBranch=main \
    clone -q /tmp/dorvane.bundle "$src"
status=0

readme_run() {
    echo "== $suite: scripts/run.sh (until its screenshot, then Ctrl+C)"
    local t0 rc=0
    t0=$(date +%s)
    ci_in_root "$root" sh -c "cd $src && sh scripts/ci/run-until-shot.sh /tmp/run.log" || rc=$?
    cp "$root/tmp/run.log" "$logs/run.log" 2>/dev/null || true
    [ -s "$tree/build/screenshot.png" ] && cp "$tree/build/screenshot.png" "$logs/screenshot.png"
    [ "$rc" = 0 ] || status=1
    if compgen -G "$root/tmp/dorvane-run.*" >/dev/null; then
        echo "run.sh left its temporary folder behind: $(cd "$root/tmp" && echo dorvane-run.*)" >&2
        status=1
    fi
    if [ -e "$root/root/.config/autostart/dorvane.desktop" ] || [ -e "$root/root/.config/dorvane" ]; then
        echo "run.sh on the virtual display wrote to the user's own settings" >&2
        status=1
    fi
    echo "run.sh: $(( $(date +%s) - t0 )) s"
}

readme_test() {
    echo "== $suite: scripts/test.sh"
    local t0 rc=0 closing
    t0=$(date +%s)
    ci_in_root "$root" sh -c "cd $src && scripts/test.sh" >"$logs/test.log" 2>&1 || rc=$?
    closing=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$logs/test.log" | tail -n 1 || true)
    if [ "$rc" != 0 ]; then
        echo "test.sh failed ($rc):" >&2
        grep -E -A12 'error:|The following tests FAILED' "$logs/test.log" | head -n 80 >&2 || true
        tail -n 20 "$logs/test.log" >&2
        status=1
    elif ! [[ $closing =~ out\ of\ ([0-9]+) ]] || [ "${BASH_REMATCH[1]}" -eq 0 ]; then
        echo "test.sh ran no test:" >&2
        tail -n 20 "$logs/test.log" >&2
        status=1
    fi
    echo "${closing:-no CTest closing line}"
    echo "test.sh: $(( $(date +%s) - t0 )) s"
}

if [ "$suite" = bookworm ]; then
    readme_run
    readme_test
else
    readme_test
    readme_run
fi
exit "$status"
