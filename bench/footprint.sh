#!/usr/bin/env bash
# Dorvane's footprint on a virtual X display, beside conky and GKrellM when
# they are installed (never installed here): CPU share of one core over a
# window after a warm-up, RSS, PSS and private dirty memory at its end, and
# the time from start to the first mapped and to the first painted window.
#
#   bench/footprint.sh [--duration S] [--warmup S] [--starts N] [--out DIR]
#                      [--dorvane PATH] [--display N]
#
# Defaults: 120 s window after a 20 s warm-up, 5 timed starts per program
# (after one untimed start that warms the caches), Dorvane from
# build/bin, its helpers (bench_first_paint, bench_list_drives) from the same
# folder or build-bench/bin. FOOTPRINT_DURATION, FOOTPRINT_WARMUP and
# FOOTPRINT_STARTS set the same. Everything runs with private HOME,
# XDG_CONFIG_HOME and XDG_RUNTIME_DIR in a temporary folder; the results and
# a screenshot go to --out (default: that folder, kept).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
duration=${FOOTPRINT_DURATION:-120}
warmup=${FOOTPRINT_WARMUP:-20}
starts=${FOOTPRINT_STARTS:-5}
dorvane=""
out=""
display=""

while [ $# -gt 0 ]; do
    case "$1" in
    --duration) duration=$2; shift 2 ;;
    --warmup) warmup=$2; shift 2 ;;
    --starts) starts=$2; shift 2 ;;
    --dorvane) dorvane=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --display) display=$2; shift 2 ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done
for v in "$duration" "$warmup" "$starts"; do
    case "$v" in ''|*[!0-9]*) echo "durations and counts are whole numbers: $v" >&2; exit 2 ;; esac
done

[ -n "$dorvane" ] || dorvane=$repo/build/bin/dorvane
[ -x "$dorvane" ] || { echo "no Dorvane at $dorvane (build it, or give --dorvane)" >&2; exit 1; }
dorvane=$(cd "$(dirname "$dorvane")" && pwd)/$(basename "$dorvane")
helper() {
    local d
    for d in "$(dirname "$dorvane")" "$repo/build-bench/bin" "$repo/build/bin"; do
        [ -x "$d/$1" ] && { echo "$d/$1"; return 0; }
    done
    return 1
}
first_paint=$(helper bench_first_paint || true)
list_drives=$(helper bench_list_drives || true)
command -v Xvfb >/dev/null || { echo "Xvfb is needed" >&2; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/dorvane-footprint.XXXXXX")
[ -n "$out" ] || out=$tmp/results
mkdir -p "$out"
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config XDG_RUNTIME_DIR=$tmp/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME/dorvane" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS
export QT_QPA_PLATFORM=xcb

# Our own processes only, ended by their id.
pids=()
xvfb_pid=""
stop_pid() {
    local pid=$1 i
    kill -TERM "$pid" 2>/dev/null || return 0
    for i in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
}
cleanup() {
    local p
    for p in "${pids[@]}"; do stop_pid "$p"; done
    [ -n "$xvfb_pid" ] && stop_pid "$xvfb_pid"
    rm -rf "$tmp/home" "$tmp/run"
}
trap cleanup EXIT

# The default settings plus the status bar.
cat > "$XDG_CONFIG_HOME/dorvane/registry.reg" <<'EOF'
REGEDIT4

[HKEY_CURRENT_USER\Software\Velmora_Danet\Kiblor]
"Display drives"=dword:0000203d
EOF

# A display number of our own.
if [ -z "$display" ]; then
    display=90
    while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do
        display=$((display + 1))
    done
fi
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
for i in $(seq 100); do
    xdpyinfo >/dev/null 2>&1 && break
    kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start:" >&2; cat "$tmp/xvfb.log" >&2; exit 1; }
    sleep 0.1
done

# The drives Dorvane shows with these settings, for its peers. The helper
# uses the same letter memory as Dorvane, in the private store.
mounts=()
if [ -n "$list_drives" ]; then
    mapfile -t mounts < <("$list_drives" 0x203d)
fi
[ ${#mounts[@]} -gt 0 ] || mounts=(/)

# Peers, configured alike: the same drives, memory and CPU, 1 s updates.
peers=()
if command -v conky >/dev/null; then
    {
        cat <<'EOF'
conky.config = {
    out_to_x = true, out_to_console = false, out_to_stderr = false,
    own_window = true, own_window_type = 'normal', own_window_title = 'conky-footprint',
    own_window_hints = 'undecorated,skip_taskbar,skip_pager',
    alignment = 'top_left', gap_x = 200, gap_y = 0,
    minimum_width = 125, maximum_width = 125,
    double_buffer = true, use_xft = true, font = 'DejaVu Sans:size=7',
    update_interval = 1, total_run_times = 0, cpu_avg_samples = 1,
    background = false, no_buffers = true,
}
conky.text = [[
RAM ${memeasyfree} / ${memmax}
${membar 6}
EOF
        for m in "${mounts[@]}"; do
            printf '%s ${fs_free %s} / ${fs_size %s}\n${fs_bar 6 %s}\n' "$(basename "$m")" "$m" "$m" "$m"
        done
        printf 'CPU ${cpu cpu0}%%\n]]\n'
    } > "$tmp/conky.conf"
    peers+=(conky)
fi
if command -v gkrellm >/dev/null; then
    # Its default monitors (CPU, memory, mounted filesystems among them), at
    # one update a second.
    mkdir -p "$HOME/.gkrellm2"
    printf 'update_HZ 1\n' > "$HOME/.gkrellm2/user-config"
    peers+=(gkrellm)
fi

program_cmd() {
    case "$1" in
    dorvane) echo "$dorvane" ;;
    conky) echo "conky -c $tmp/conky.conf" ;;
    gkrellm) echo "gkrellm" ;;
    esac
}
program_title() {
    case "$1" in
    dorvane) echo "Dorvane" ;;
    conky) echo "conky-footprint" ;;
    gkrellm) echo "gkrellm" ;;
    esac
}

# Starts a program; sets started_pid, mapped_ms and painted_ms.
start_program() {
    local name=$1 line
    # shellcheck disable=SC2046
    if [ -n "$first_paint" ]; then
        line=$("$first_paint" --timeout 20 --name "$(program_title "$name")" -- $(program_cmd "$name") 2>>"$tmp/$name.log" || true)
        started_pid=$(awk '{print $2}' <<<"$line")
        mapped_ms=$(awk '{print $4}' <<<"$line")
        painted_ms=$(awk '{print $6}' <<<"$line")
    else
        $(program_cmd "$name") >>"$tmp/$name.log" 2>&1 &
        started_pid=$!
        mapped_ms=n/a
        painted_ms=n/a
    fi
    [ -n "$started_pid" ] || { echo "$name did not start" >&2; exit 1; }
    pids+=("$started_pid")
}
forget_pid() {
    local p keep=()
    for p in "${pids[@]}"; do [ "$p" = "$1" ] || keep+=("$p"); done
    pids=("${keep[@]}")
}

median() { sort -n | awk '{v[NR]=$1} END {if (NR) print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2); else print "n/a"}'; }
minmax() { sort -n | awk 'NR==1{lo=$1} {hi=$1} END {if (NR) printf "%s..%s", lo, hi; else print "n/a"}'; }

programs=(dorvane "${peers[@]}")
declare -A start_mapped start_painted
echo "display :$display, drives: ${mounts[*]}, programs: ${programs[*]}"
echo "timing $starts starts of each (after one untimed start)..."
for name in "${programs[@]}"; do
    : > "$tmp/$name.mapped"
    : > "$tmp/$name.painted"
    for k in $(seq 0 "$starts"); do
        start_program "$name"
        sleep 1
        stop_pid "$started_pid"
        forget_pid "$started_pid"
        if [ "$k" -gt 0 ]; then
            echo "$mapped_ms" >> "$tmp/$name.mapped"
            echo "$painted_ms" >> "$tmp/$name.painted"
        fi
    done
    start_mapped[$name]="$(median < "$tmp/$name.mapped") ($(minmax < "$tmp/$name.mapped"))"
    start_painted[$name]="$(median < "$tmp/$name.painted") ($(minmax < "$tmp/$name.painted"))"
done

# The long run, all side by side.
declare -A run_pid
for name in "${programs[@]}"; do
    start_program "$name"
    run_pid[$name]=$started_pid
done
echo "warm-up ${warmup} s, then a ${duration} s window..."
sleep "$warmup"
ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'; }
declare -A t_before
for name in "${programs[@]}"; do
    kill -0 "${run_pid[$name]}" 2>/dev/null || { echo "$name ended during the warm-up" >&2; exit 1; }
    t_before[$name]=$(ticks "${run_pid[$name]}")
done
w0=$(date +%s%N)
sleep "$duration"
w1=$(date +%s%N)
hz=$(getconf CLK_TCK)
import -window root "$out/footprint.png" 2>/dev/null || true

kb() { awk -v k="$2:" '$1 == k {print $2}' "/proc/$1/smaps_rollup"; }
{
    echo "Footprint on $(uname -srm), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
    echo "window ${duration} s after a ${warmup} s warm-up; start times over ${starts} starts, median (min..max)"
    echo "start time: from just before the fork to the first top-level window mapped / first painted (pixels not uniform)"
    printf '%-10s %10s %9s %9s %15s %22s %22s\n' program "CPU %core" "RSS MB" "PSS MB" "priv.dirty MB" "start->mapped ms" "start->painted ms"
    for name in "${programs[@]}"; do
        pid=${run_pid[$name]}
        kill -0 "$pid" 2>/dev/null || { echo "$name ended during the window"; continue; }
        t1=$(ticks "$pid")
        cpu=$(awk -v d=$((t1 - t_before[$name])) -v hz="$hz" -v ns=$((w1 - w0)) 'BEGIN {printf "%.3f", 100 * d / hz / (ns / 1e9)}')
        rss=$(kb "$pid" Rss); pss=$(kb "$pid" Pss); dirty=$(kb "$pid" Private_Dirty)
        mb() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }
        printf '%-10s %10s %9s %9s %15s %22s %22s\n' "$name" "$cpu" "$(mb "$rss")" "$(mb "$pss")" "$(mb "$dirty")" \
            "${start_mapped[$name]}" "${start_painted[$name]}"
    done
    [ ${#peers[@]} -gt 0 ] || echo "(neither conky nor GKrellM is installed: no peer figures)"
    echo "CPU share: utime+stime ticks (1/$hz s) over the window; memory: /proc/PID/smaps_rollup at its end"
} | tee "$out/footprint.txt"
echo "results and screenshot in $out"
