#!/bin/bash
# CI: the README's commands on a machine like a new user's.
#
#   scripts/ci/fresh-root.sh bookworm|trixie
#
# Builds a minimal Debian root of that suite (mmdebstrap, minbase, plus git
# and ca-certificates) from the host's own apt sources, clones the commit
# under test into it with the root's git and runs there, with an empty
# environment and no display:
#   bookworm: scripts/run.sh until build/screenshot.png exists, then Ctrl+C
#             (SIGINT to its process group), then scripts/test.sh;
#   trixie:   scripts/test.sh.
# It requires the screenshot, a clean stop and a CTest closing line with more
# than zero tests. The host's package cache is shared with the root through
# hard links, so a package is downloaded once for all runs.
#
# Needs root. JOBS is passed on to the scripts. FRESH_ROOT_LOGS (default
# build-fresh/<suite>) receives the logs and the screenshot; FRESH_ROOT_KEEP=1
# keeps the root for a look afterwards.
set -euo pipefail

inside() {
    # Runs as PID 1 of its own PID and mount namespaces: when it ends, every
    # process still in the root ends too and the mounts go with the namespace.
    root=$1 suite=$2 logs=$3   # global: the exit trap needs them
    local -a envv=(env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
    [ -n "${JOBS:-}" ] && envv+=("JOBS=$JOBS")
    mounted=0
    unmount() {
        [ "$mounted" = 1 ] || return 0
        umount -R "$root" 2>/dev/null || umount -R -l "$root"
        mounted=0
    }
    trap unmount EXIT
    # The rbind onto itself makes "/" a mount point inside, as on a machine.
    mount --rbind "$root" "$root"
    mounted=1
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --rbind /dev "$root/dev"   # with /dev/pts, /dev/shm
    cp -L /etc/resolv.conf "$root/etc/resolv.conf"

    in_root() { chroot "$root" "${envv[@]}" "$@"; }
    local t0 t1 t2 t3
    t0=$(date +%s)
    in_root git -c advice.detachedHead=false -c init.defaultBranch=main clone -q /tmp/dorvane.bundle /home/user/dorvane
    local src=/home/user/dorvane
    local tree=$root$src

    local status=0
    if [ "$suite" = bookworm ]; then
        echo "== $suite: scripts/run.sh (until its screenshot, then Ctrl+C)"
        # setsid: run.sh leads a process group, as a command at a terminal does.
        chroot "$root" "${envv[@]}" setsid sh -c "cd $src && exec scripts/run.sh" >"$logs/run.log" 2>&1 &
        local run=$! waited=0
        until [ -s "$tree/build/screenshot.png" ] && grep -q 'Press Ctrl+C' "$logs/run.log"; do
            if ! kill -0 "$run" 2>/dev/null || [ "$waited" -ge 900 ]; then
                echo "run.sh ended or hung before its screenshot ($waited s):" >&2
                tail -n 40 "$logs/run.log" >&2
                kill -KILL -- "-$run" 2>/dev/null || true
                return 1
            fi
            sleep 1
            waited=$((waited + 1))
        done
        kill -INT -- "-$run"
        local rc=0
        wait "$run" || rc=$?
        t1=$(date +%s)
        tail -n 2 "$logs/run.log"
        cp "$tree/build/screenshot.png" "$logs/screenshot.png"
        if [ "$rc" != 0 ]; then
            echo "run.sh exited with $rc after Ctrl+C" >&2
            status=1
        fi
        if compgen -G "$root/tmp/dorvane-run.*" >/dev/null; then
            echo "run.sh left its temporary folder behind: $(cd "$root/tmp" && echo dorvane-run.*)" >&2
            status=1
        fi
        if [ -e "$root/root/.config/autostart/dorvane.desktop" ] || [ -e "$root/root/.config/dorvane" ]; then
            echo "run.sh on the virtual display wrote to the user's own settings" >&2
            status=1
        fi
        echo "run.sh: $((t1 - t0)) s"
    fi

    echo "== $suite: scripts/test.sh"
    t2=$(date +%s)
    local rc=0
    in_root sh -c "cd $src && scripts/test.sh" >"$logs/test.log" 2>&1 || rc=$?
    t3=$(date +%s)
    local closing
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
    echo "test.sh: $((t3 - t2)) s"
    return "$status"
}

if [ "${1:-}" = --inside ]; then
    shift
    inside "$@"
    exit
fi

suite=${1:-}
case $suite in
    bookworm|trixie) ;;
    *) echo "usage: scripts/ci/fresh-root.sh bookworm|trixie" >&2; exit 2 ;;
esac
[ "$(id -u)" -eq 0 ] || { echo "fresh-root: needs root (mmdebstrap, chroot, mounts)" >&2; exit 1; }
self=$(readlink -f "$0")
cd "$(dirname "$self")/../.."
start=$(date +%s)
sh scripts/deps.sh fresh-root
commit=$(git rev-parse HEAD)
logs=${FRESH_ROOT_LOGS:-$PWD/build-fresh/$suite}
rm -rf "$logs"
mkdir -p "$logs"
logs=$(cd "$logs" && pwd)
cache=/var/cache/apt/archives

# The host's deb sources with its release replaced by the suite, e.g.
# bookworm-updates -> trixie-updates.
host_sources() {
    local host
    host=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    {
        for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
            [ -f "$f" ] && sed -E -n 's/\[[^]]*\]//; s/^[[:space:]]*deb[[:space:]]+/deb /p' "$f"
        done
        for f in /etc/apt/sources.list.d/*.sources; do
            [ -f "$f" ] || continue
            awk 'BEGIN { RS = ""; FS = "\n" }
                 {
                     types = uris = suites = comps = ""; enabled = 1
                     for (i = 1; i <= NF; i++) {
                         if ($i ~ /^#/) continue
                         n = index($i, ":"); k = tolower(substr($i, 1, n - 1)); v = substr($i, n + 1)
                         if (k == "types") types = v
                         else if (k == "uris") uris = v
                         else if (k == "suites") suites = v
                         else if (k == "components") comps = v
                         else if (k == "enabled" && v ~ /no/) enabled = 0
                     }
                     if (!enabled || types !~ /(^|[ \t])deb([ \t]|$)/) next
                     nu = split(uris, u, " "); ns = split(suites, s, " ")
                     for (a = 1; a <= nu; a++) for (b = 1; b <= ns; b++) print "deb " u[a] " " s[b] " " comps
                 }' "$f"
        done
    } | awk -v host="$host" -v suite="$suite" '
        $1 == "deb" && NF >= 4 {
            if ($3 == host) $3 = suite
            else if (index($3, host "-") == 1) $3 = suite substr($3, length(host) + 1)
            else next
            print
        }'
}
mapfile -t sources < <(host_sources)
[ "${#sources[@]}" -gt 0 ] || { echo "fresh-root: no deb sources for $suite found in /etc/apt" >&2; exit 1; }
printf '%s\n' "${sources[@]}" >"$logs/sources.list"

root=$(mktemp -d "${TMPDIR:-/var/tmp}/dorvane-fresh-$suite.XXXXXX")
ns=""
finish() {
    local rc=$?
    trap - EXIT INT TERM
    if [ -n "$ns" ] && kill -0 "$ns" 2>/dev/null; then
        kill "$ns" 2>/dev/null || true
        wait "$ns" 2>/dev/null || true
    fi
    # The mounts lived in the namespace only; make sure none is left here.
    if findmnt -rn -o TARGET | grep -q -F "$root"; then
        umount -R -l "$root" 2>/dev/null || true
    fi
    # What the root downloaded goes back to the shared cache.
    if [ -d "$root/var/cache/apt/archives" ]; then
        for f in "$root"/var/cache/apt/archives/*.deb; do
            [ -e "$f" ] && [ ! -e "$cache/${f##*/}" ] && { ln "$f" "$cache/" 2>/dev/null || cp "$f" "$cache/"; }
        done
    fi
    if [ "${FRESH_ROOT_KEEP:-0}" = 1 ]; then
        echo "root kept in $root"
    elif ! findmnt -rn -o TARGET | grep -q -F "$root"; then
        rm -rf --one-file-system "$root"
    fi
    echo "fresh-root $suite: $(( $(date +%s) - start )) s in all ($([ "$rc" = 0 ] && echo passed || echo FAILED)); logs in $logs"
    exit "$rc"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

echo "== $suite: minimal root in $root, commit $commit"
t=$(date +%s)
# The cached packages go in as hard links (copies across filesystems are not
# worth it: then the root downloads).
link_in="mkdir -p \"\$1/var/cache/apt/archives\" && \
find $(printf %q "$cache") -maxdepth 1 -name '*.deb' -exec ln -t \"\$1/var/cache/apt/archives\" {} + 2>/dev/null || true"
if ! mmdebstrap --variant=minbase --include=ca-certificates,git \
        --skip=essential/unlink --skip=cleanup/apt/cache --setup-hook="$link_in" \
        "$suite" "$root" - <"$logs/sources.list" >"$logs/mmdebstrap.log" 2>&1; then
    tail -n 30 "$logs/mmdebstrap.log" >&2
    exit 1
fi
mkdir -p "$root/home/user"
git bundle create -q "$root/tmp/dorvane.bundle" HEAD
echo "root: $(( $(date +%s) - t )) s"

unshare --mount --pid --fork --propagation private --kill-child \
    "$self" --inside "$root" "$suite" "$logs" &
ns=$!
rc=0
wait "$ns" || rc=$?
ns=""
exit "$rc"
