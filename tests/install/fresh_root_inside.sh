# Runs as root inside the pristine root that fresh_root_debs.sh made, with
# the three .debs and the consumer project in /srv/dorvane.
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

# run_on_display NAME WINDOW_TITLE PROGRAM: the program, started from PATH on
# its own virtual display, has to show its window and still run after 3 s,
# then quit with status 0 on SIGTERM.
run_on_display() {
    name=$1 title=$2 prog=$3
    log=/tmp/$name.log
    as_user sh -c '
        exec 4>/tmp/xvfb-display-$$
        Xvfb -displayfd 4 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
        xpid=$!
        n=0
        while [ ! -s /tmp/xvfb-display-$$ ] && [ $n -lt 100 ]; do sleep 0.1; n=$((n + 1)); done
        export DISPLAY=:$(cat /tmp/xvfb-display-$$)
        "$1" & ppid=$!
        sleep 3
        rc=0
        if ! kill -0 $ppid 2>/dev/null; then
            wait $ppid; echo "ended by itself with status $?"; rc=1
        else
            xwininfo -root -tree | grep -qF "\"$2\"" || { echo "no window named \"$2\""; xwininfo -root -tree; rc=1; }
            kill -TERM $ppid
            n=0
            while kill -0 $ppid 2>/dev/null && [ $n -lt 100 ]; do sleep 0.1; n=$((n + 1)); done
            if kill -0 $ppid 2>/dev/null; then
                kill -KILL $ppid; echo "did not quit within 10 s of SIGTERM"; rc=1
            else
                wait $ppid; s=$?; [ $s -eq 0 ] || { echo "exited with status $s after SIGTERM"; rc=1; }
            fi
        fi
        kill $xpid 2>/dev/null; wait $xpid 2>/dev/null
        rm -f /tmp/xvfb-display-$$
        exit $rc
    ' sh "$prog" "$title" >"$log" 2>&1 || { cat "$log" >&2; fail "$name on a virtual display"; }
    if grep -q 'Could not load the Qt platform plugin' "$log"; then
        cat "$log" >&2; fail "$name: Qt's platform plugin is missing"
    fi
}

step "dorvane and gaugedemo run under Xvfb"
run_on_display dorvane "Dorvane V1.1" dorvane
[ -f "$home/.config/dorvane/registry.reg" ] || fail "dorvane saved no settings in ~/.config/dorvane/registry.reg"
run_on_display gaugedemo "Form1" gaugedemo

step "apt installs librixlib-dev; a project builds against it with find_package(rixlib)"
apt_install "$S"/librixlib-dev_*.deb
[ "$(installed | tr '\n' ' ')" = "dorvane librixlib1 librixlib-dev " ] || fail "installed are: $(installed | tr '\n' ' ')"
libs_found
dpkg-query -L $pkgs | sort -u >/tmp/package-paths
cp -r "$S/consumer" "$home/consumer"
chown -R "$user:" "$home/consumer"
if as_user cmake -S "$home/consumer" -B "$home/consumer/build" >/tmp/consumer.log 2>&1 &&
   as_user cmake --build "$home/consumer/build" >>/tmp/consumer.log 2>&1; then
    dir=$(sed -n 's/^rixlib_DIR:PATH=//p' "$home/consumer/build/CMakeCache.txt")
    multiarch=$(gcc -print-multiarch)
    [ "$dir" = "/usr/lib/$multiarch/cmake/rixlib" ] || fail "find_package(rixlib) took '$dir'"
    as_user env QT_QPA_PLATFORM=offscreen "$home/consumer/build/consumer" || fail "the consumer program's checks"
else
    cat /tmp/consumer.log >&2
    fail "building the consumer project"
fi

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
left=$(find /usr/share/dorvane /usr/include/rixlib /usr/lib/*/cmake/rixlib 2>/dev/null || true)
[ -z "$left" ] || fail "left after purge: $left"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed in the fresh root" >&2; exit 1; }
echo "fresh root: all checks passed"
