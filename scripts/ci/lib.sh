# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the CI stages that build fresh Debian roots
# (scripts/ci/fresh-root.sh, tests/install/fresh_root_debs.sh). Sourced by bash.
#
#   ci_sources SUITE           the host's deb sources, its release replaced by SUITE
#   ci_make_root VARIANT SUITE DIR PACKAGES
#                              a root made by mmdebstrap through the package cache
#   ci_in_root DIR CMD...      CMD as root in DIR, in private mount and PID
#                              namespaces that vanish with it
#   ci_remove_root DIR         deletes a root, never through a mount
#
# The package cache (CI_APT_CACHE, default /var/cache/dorvane-ci/SUITE) keeps
# every package a root downloaded, so each is fetched once for all runs. A
# root gets it as hard links in its own /var/cache/apt/archives, and what it
# fetched goes back after each command; so roots of one release can run side
# by side without apt's lock on a shared folder.
# A compiler cache (CI_CCACHE_DIR/SUITE on the host) is bind-mounted at
# /ccache when CI_CCACHE_DIR is set and the root has ccache; the commands then
# get the ccache settings in their environment (CCACHE_BASEDIR comes from
# CI_ROOT_ENV, as the source folder is the caller's to know).
# CI_ROOT_ENV (array) adds NAME=value pairs to the otherwise empty environment.

CI_LIB=${BASH_SOURCE[0]}

# The release the host runs, and every deb source of the host as
# "deb URI SUITE COMPONENTS", from one-line and deb822 files alike.
ci_host_codename() { (. /etc/os-release && echo "${VERSION_CODENAME:-}"); }
ci_host_debs() {
    local f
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
}

# ci_sources SUITE: the host's sources with its release (by codename, or
# stable) replaced by SUITE, e.g. bookworm-updates -> trixie-updates; other
# releases and archives are left out. Only main is asked for.
ci_sources() {
    local suite=$1 host
    host=$(ci_host_codename)
    [ -n "$host" ] || { echo "ci: the host's release has no codename in /etc/os-release" >&2; return 1; }
    ci_host_debs | awk -v host="$host" -v suite="$suite" '
        $1 == "deb" && NF >= 4 {
            s = $3; rest = ""
            if (s == host || s == "stable") rest = ""
            else if (index(s, host "-") == 1) rest = substr(s, length(host) + 1)
            else if (index(s, "stable-") == 1) rest = substr(s, 7)
            else next
            line = "deb " $2 " " suite rest " main"
            if (!(line in seen)) { seen[line] = 1; print line }
        }'
}

ci_apt_cache() {
    local dir=${CI_APT_CACHE:-/var/cache/dorvane-ci/$1}
    mkdir -p "$dir/partial"
    echo "$dir"
}

# ci_make_root VARIANT SUITE DIR PACKAGES: a root of SUITE from the host's
# sources. The cached packages go in as hard links (copies across file
# systems), and what the root fetched goes back to the cache. The root is
# thrown away after the run, so dpkg need not sync each file, and man-db
# need not index the pages of every package installed later.
ci_make_root() {
    local variant=$1 suite=$2 dir=$3 include=$4 cache
    cache=$(ci_apt_cache "$suite")
    local -a src
    mapfile -t src < <(ci_sources "$suite")
    [ "${#src[@]}" -gt 0 ] || { echo "ci: no deb sources for $suite found in /etc/apt" >&2; return 1; }
    local q
    q=$(printf %q "$cache")
    mmdebstrap --variant="$variant" --components=main ${include:+--include="$include"} \
        --skip=essential/unlink --skip=cleanup/apt/cache --skip=cleanup/apt/lists \
        --setup-hook="mkdir -p \"\$1/var/cache/apt/archives\" && { find $q -maxdepth 1 -name '*.deb' -exec ln -t \"\$1/var/cache/apt/archives\" {} + 2>/dev/null || find $q -maxdepth 1 -name '*.deb' -exec cp -t \"\$1/var/cache/apt/archives\" {} +; }" \
        --customize-hook='printf "force-unsafe-io\n" >"$1/etc/dpkg/dpkg.cfg.d/dorvane-ci"' \
        --customize-hook='echo "man-db man-db/auto-update boolean false" | chroot "$1" debconf-set-selections' \
        "$suite" "$dir" "${src[@]}"
    cp -L /etc/resolv.conf "$dir/etc/resolv.conf"
    mkdir -p "$dir/ccache"
    echo "$suite" >"$dir/etc/dorvane-ci-suite"
    ci_cache_back "$dir" "$cache"
}

# ci_cache_back DIR CACHE: the packages DIR fetched, into the cache.
ci_cache_back() {
    local f
    for f in "$1"/var/cache/apt/archives/*.deb; do
        [ -e "$f" ] && [ ! -e "$2/${f##*/}" ] && { ln "$f" "$2/" 2>/dev/null || cp "$f" "$2/"; }
    done
    return 0
}

# ci_in_root DIR CMD...: CMD as PID 1 of its own PID namespace, so every
# process it leaves ends with it, and in a private mount namespace, so the
# mounts go too. "/" is a mount point inside, as on a machine.
ci_in_root() {
    local dir=$1 suite rc=0
    shift
    suite=$(cat "$dir/etc/dorvane-ci-suite")
    unset DISPLAY WAYLAND_DISPLAY
    unshare --mount --pid --fork --propagation private --kill-child \
        bash "$CI_LIB" --enter "$dir" "${CI_CCACHE_DIR:+$CI_CCACHE_DIR/$suite}" \
        "${CI_ROOT_ENV[@]}" -- "$@" || rc=$?
    ci_cache_back "$dir" "$(ci_apt_cache "$suite")"
    return "$rc"
}

ci_remove_root() {
    local dir=$1
    [ -d "$dir" ] || return 0
    if findmnt -rn -o TARGET | grep -q -F "$dir"; then
        echo "ci: something under $dir is still mounted, left in place" >&2
        return 1
    fi
    rm -rf --one-file-system "$dir"
}

# The namespace side of ci_in_root.
if [ "${1:-}" = --enter ]; then
    set -eu
    dir=$2 ccache=$3
    shift 3
    envv=(env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
          LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive)
    [ -n "${JOBS:-}" ] && envv+=("JOBS=$JOBS")
    while [ "$1" != -- ]; do envv+=("$1"); shift; done
    shift
    mount --rbind "$dir" "$dir"
    mount -t proc proc "$dir/proc"
    mount --rbind /sys "$dir/sys"
    mount --rbind /dev "$dir/dev"   # with /dev/pts, /dev/shm
    if [ -n "$ccache" ] && [ -x "$dir/usr/bin/ccache" ]; then
        mkdir -p "$ccache"
        mount --bind "$ccache" "$dir/ccache"
        # Paths below CCACHE_BASEDIR are hashed relative to it, so the
        # host's build and the root's share their objects.
        envv+=(CCACHE_DIR=/ccache CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-2G}"
               CCACHE_SLOPPINESS=include_file_mtime,include_file_ctime,file_macro,pch_defines,time_macros
               CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    exec chroot "$dir" "${envv[@]}" "$@"
fi
