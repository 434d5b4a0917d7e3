#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Dorvane's start with 3, 12 and 24 drives shown, in one sitting: each start
# runs in a mount namespace of its own (private propagation; needs root)
# where tmpfs mounts are added until the fixed and RAM disks Dorvane shows
# number the count asked for. Starts go round the counts in turn, so a load
# that changes over the sitting weighs on all of them alike.
#
#   bench/start_drives.sh [--starts N] [--display :640] [--dorvane PATH] [--counts "3 12 24"]
#
# Per count: the median and spread (min..max) of the time from just before
# the fork to the first mapped and the first painted window
# (bench_first_paint, on a virtual display of its own without a window
# manager), after one untimed start per count; and the ratio of each
# count's median painted time to the first count's.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
starts=9
display=:640
dorvane=""
counts="3 12 24"
while [ $# -gt 0 ]; do
    case "$1" in
    --starts) starts=$2; shift 2 ;;
    --display) display=$2; shift 2 ;;
    --dorvane) dorvane=$2; shift 2 ;;
    --counts) counts=$2; shift 2 ;;
    -h|--help) sed -n '3,16p' "$0"; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done
if [ -z "$dorvane" ]; then
    dorvane=$repo/build/bin/dorvane
    [ -x "$repo/build-bench/bin/dorvane" ] && dorvane=$repo/build-bench/bin/dorvane
fi
bin=$(dirname "$dorvane")
for t in bench_first_paint bench_list_drives; do
    [ -x "$bin/$t" ] || { echo "$bin/$t is needed (-DDORVANE_BENCH=ON)" >&2; exit 1; }
done
[ "$(id -u)" = 0 ] || { echo "needs root (mount namespaces)" >&2; exit 1; }
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$(dirname "$bin")/CMakeCache.txt" 2>/dev/null || true)

tmp=$(mktemp -d "${TMPDIR:-/tmp}/dorvane-start-drives.XXXXXX")
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config XDG_RUNTIME_DIR=$tmp/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME/dorvane" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS
export QT_QPA_PLATFORM=xcb
# Fixed and RAM disks.
mask=0x48
cat > "$XDG_CONFIG_HOME/dorvane/registry.reg" <<EOF2
REGEDIT4

[HKEY_CURRENT_USER\\Software\\Velmora_Danet\\Kiblor]
"Display drives"=dword:00000048
EOF2

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$tmp/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$tmp/home" "$tmp/run"' EXIT
sleep 1
export DISPLAY=$display

# One start with n drives shown: prints "mapped painted shown".
one_start() {
    local n=$1
    unshare -m --propagation private bash -s "$n" "$bin" "$mask" "$tmp/mnt" <<'EOS'
set -eu
n=$1 bin=$2 mask=$3 base=$4
mkdir -p "$base"
mount -t tmpfs -o size=1m base "$base"
k=0
while [ "$("$bin/bench_list_drives" "$mask" | wc -l)" -lt "$n" ] && [ "$k" -lt 30 ]; do
    mkdir -p "$base/d$k"
    mount -t tmpfs -o size=1m "drive$k" "$base/d$k"
    k=$((k + 1))
done
shown=$("$bin/bench_list_drives" "$mask" | wc -l)
line=$("$bin/bench_first_paint" --timeout 20 --name Dorvane -- "$bin/dorvane")
pid=$(awk '{print $2}' <<<"$line")
sleep 0.5
kill -TERM "$pid" 2>/dev/null || true
for i in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
echo "$(awk '{print $4, $6}' <<<"$line") $shown"
EOS
}

median() { sort -g | awk '{v[NR]=$1} END {if (NR) print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2); else print "n/a"}'; }
spread() { sort -g | awk 'NR==1{lo=$1} {hi=$1} END {if (NR) printf "%s..%s", lo, hi; else print "n/a"}'; }

for n in $counts; do one_start "$n" > /dev/null; done   # untimed
: > "$tmp/starts.txt"
for k in $(seq "$starts"); do
    for n in $counts; do
        echo "$n $(one_start "$n")" >> "$tmp/starts.txt"
    done
done

echo "Start with n drives on $(uname -srm), $(nproc) cores; $dorvane (${build_type:-unknown build});"
echo "$starts starts per count, taken in turn in one sitting; median (min..max) in ms."
printf '%-7s %-7s %-22s %-22s %s\n' drives shown "start->mapped" "start->painted" "painted / first"
first=""
for n in $counts; do
    m=$(awk -v n="$n" '$1 == n {print $2}' "$tmp/starts.txt")
    p=$(awk -v n="$n" '$1 == n {print $3}' "$tmp/starts.txt")
    s=$(awk -v n="$n" '$1 == n {print $4}' "$tmp/starts.txt" | sort -u | tr '\n' ' ')
    pm=$(median <<<"$p")
    [ -n "$first" ] || first=$pm
    printf '%-7s %-7s %-22s %-22s %s\n' "$n" "$s" "$(median <<<"$m") ($(spread <<<"$m"))" \
        "$pm ($(spread <<<"$p"))" "$(awk -v a="$pm" -v b="$first" 'BEGIN {printf "%.2f", a / b}')"
done
echo "every start (drives mapped_ms painted_ms shown):"
cat "$tmp/starts.txt"
