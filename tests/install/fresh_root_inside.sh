# SPDX-License-Identifier: GPL-3.0-or-later
# Runs as root inside the pristine root that fresh_root_debs.sh made, with
# the three .debs in /srv/dorvane and the source tree in /srv/dorvane/src.
set -u
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
step() { echo "== $*"; }
pkgs="dorvane librixlib1 librixlib-dev"
S=/srv/dorvane
user=user
home=/home/$user

# install DEB...: apt installs the files and what their Depends name.
apt_install() {
    apt-get install -y -q --no-install-recommends "$@" ||
        { echo "FAIL: apt-get install $*" >&2; exit 1; }
}
# libs_found: every program and library of the installed packages finds the
# libraries it links.
libs_found() {
    for f in $(dpkg-query -L $(installed) | sort -u); do
        [ -f "$f" ] && [ ! -L "$f" ] || continue
        [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = 177ELF ] || continue
        missing=$(ldd "$f" 2>&1 | grep 'not found' || true)
        [ -z "$missing" ] || fail "$f: $missing"
    done
}
installed() {
    for p in $pkgs; do
        [ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null)" != "ii " ] || echo "$p"
    done
}

# The programs first, without the development package: its dependency on
# Qt's development files would bring along what the programs need too.
step "apt installs dorvane and librixlib1"
apt_install "$S"/dorvane_*.deb "$S"/librixlib1_*.deb
[ "$(installed | tr '\n' ' ')" = "dorvane librixlib1 " ] || fail "installed are: $(installed | tr '\n' ' ')"
libs_found

useradd -m -s /bin/sh "$user"
# as_user CMD...: the command as the plain user, with a clean session
# environment and no runtime folder, as a login from a console gives.
as_user() {
    runuser -u "$user" -- env -i HOME="$home" USER="$user" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"
}

# The package's own tests (debian/tests), as autopkgtest runs them: from the
# source folder, as the plain user, with a scratch folder of their own.
autopkgtest() {
    tmp=$(mktemp -d)
    chown "$user:" "$tmp"
    as_user sh -c 'cd "$1" && AUTOPKGTEST_TMP="$2" exec "debian/tests/$3"' sh "$S/src" "$tmp" "$1" ||
        fail "debian/tests/$1"
    rm -rf "$tmp"
}

step "debian/tests/programs: dorvane and gaugedemo under xvfb-run as a plain user"
autopkgtest programs

step "apt installs librixlib-dev; debian/tests/rixlib-consumer builds against it"
apt_install "$S"/librixlib-dev_*.deb
[ "$(installed | tr '\n' ' ')" = "dorvane librixlib1 librixlib-dev " ] || fail "installed are: $(installed | tr '\n' ' ')"
libs_found
dpkg-query -L $pkgs | sort -u >/tmp/package-paths
autopkgtest rixlib-consumer

step "purge leaves none of the packages' files"
apt-get purge -y -q $pkgs || fail "apt-get purge"
for p in $pkgs; do
    st=$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null || true)
    case "$st" in ""|"un "|"pn ") ;; *) fail "$p is still known to dpkg as '$st'" ;; esac
done
# A file must be gone; a folder may stay only while another package owns it.
while read -r f; do
    [ "$f" != /. ] || continue
    [ -e "$f" ] || [ -L "$f" ] || continue
    if [ -d "$f" ] && [ ! -L "$f" ]; then
        dpkg-query -S "$f" >/dev/null 2>&1 || fail "folder left after purge: $f"
    else
        fail "file left after purge: $f"
    fi
done </tmp/package-paths
# The login entry that dorvane wrote by default stays in the home, as every
# file there does, but names the program in TryExec, so desktops now skip it.
entry=$home/.config/autostart/dorvane.desktop
if [ -f "$entry" ]; then
    grep -qx 'TryExec=/usr/bin/dorvane' "$entry" || fail "the login entry has no TryExec=/usr/bin/dorvane: $(cat "$entry")"
    [ ! -e /usr/bin/dorvane ] || fail "/usr/bin/dorvane is still there after the purge"
else
    fail "dorvane wrote no login entry ($entry), though starting at login is its default"
fi
left=$(find /usr/share/dorvane /usr/include/rixlib /usr/lib/*/cmake/rixlib 2>/dev/null || true)
[ -z "$left" ] || fail "left after purge: $left"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed in the fresh root" >&2; exit 1; }
echo "fresh root: all checks passed"
