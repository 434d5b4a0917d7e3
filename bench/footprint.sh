#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Dorvane's footprint beside the toolkit's floor (bench_floor: a Qt tool
# window whose one label changes every second) and, when installed, conky and
# GKrellM. Every program runs at the same time, each on a virtual X display
# of its own (Xvfb -displayfd, no window manager).
#
#   bench/footprint.sh [--runs N] [--duration S] [--warmup S] [--starts N]
#                      [--out DIR] [--dorvane PATH] [--peers] [--private-mounts]
#
# Per run and program: CPU share of one core over the window (schedstat run
# time of every thread, those that ended during the window included),
# wakeups a second (times a thread was put on a processor, the same
# threads), RSS and private dirty memory at the window's end
# (smaps_rollup), and the time from just before the fork to the first mapped
# and the first painted window (median of --starts timed starts after one
# untimed start, one program at a time). With --runs N the table at the end
# gives each figure's median and its spread (min..max) over the runs.
#
# Defaults: 1 run, 180 s window after a 20 s warm-up, 5 starts; Dorvane is
# build-bench/bin/dorvane (the Release build of bench/README.md) when it is
# there, else build/bin/dorvane, and the table names the build type that
# the binary's CMake cache gives. --peers
# installs conky (conky-std) and GKrellM with apt-get first. Everything runs
# with private HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR in a temporary
# folder; Dorvane gets the default settings plus the status bar. Results and
# screenshots go to --out (default: that folder, kept).
#
# --private-mounts starts every program in a mount namespace of its own (a
# copy of the current mounts, private propagation; needs root): Dorvane
# rebuilds its gauges on every mount change, so on a machine where other
# work mounts and unmounts all the time the figures would be those of that
# work, not of an idle desktop.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
runs=1
duration=180
warmup=20
starts=5
dorvane=""
out=""
peers_install=0
private_mounts=0

while [ $# -gt 0 ]; do
    case "$1" in
    --runs) runs=$2; shift 2 ;;
    --duration) duration=$2; shift 2 ;;
    --warmup) warmup=$2; shift 2 ;;
    --starts) starts=$2; shift 2 ;;
    --dorvane) dorvane=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --peers) peers_install=1; shift ;;
    --private-mounts) private_mounts=1; shift ;;
    -h|--help) sed -n '2,28p' "$0"; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done
for v in "$runs" "$duration" "$warmup" "$starts"; do
    case "$v" in ''|*[!0-9]*) echo "durations and counts are whole numbers: $v" >&2; exit 2 ;; esac
done
[ "$runs" -ge 1 ] && [ "$starts" -ge 1 ] || { echo "--runs and --starts are at least 1" >&2; exit 2; }

if [ "$peers_install" = 1 ]; then
    if ! command -v conky >/dev/null || ! command -v gkrellm >/dev/null; then
        apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends conky-std gkrellm
    fi
fi

if [ -z "$dorvane" ]; then
    dorvane=$repo/build/bin/dorvane
    [ -x "$repo/build-bench/bin/dorvane" ] && dorvane=$repo/build-bench/bin/dorvane
fi
[ -x "$dorvane" ] || { echo "no Dorvane at $dorvane (build it, or give --dorvane)" >&2; exit 1; }
dorvane=$(cd "$(dirname "$dorvane")" && pwd)/$(basename "$dorvane")
# The build measured: the type its CMake cache holds, beside bin/.
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$(dirname "$(dirname "$dorvane")")/CMakeCache.txt" 2>/dev/null || true)
build_type=${build_type:-unknown}
helper() {
    local d
    for d in "$(dirname "$dorvane")" "$repo/build-bench/bin" "$repo/build/bin"; do
        [ -x "$d/$1" ] && { echo "$d/$1"; return 0; }
    done
    return 1
}
first_paint=$(helper bench_first_paint) || { echo "bench_first_paint is needed (-DDORVANE_BENCH=ON)" >&2; exit 1; }
floor=$(helper bench_floor) || { echo "bench_floor is needed (-DDORVANE_BENCH=ON)" >&2; exit 1; }
list_drives=$(helper bench_list_drives || true)
command -v Xvfb >/dev/null || { echo "Xvfb is needed" >&2; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/dorvane-footprint.XXXXXX")
[ -n "$out" ] || out=$tmp/results
mkdir -p "$out"
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config XDG_RUNTIME_DIR=$tmp/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME/dorvane" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS PULSE_SERVER
export QT_QPA_PLATFORM=xcb

# Our own processes only, ended by their id.
pids=()
xvfb_pids=()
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
    for p in "${xvfb_pids[@]}"; do stop_pid "$p"; done
    rm -rf "$tmp/home" "$tmp/run"
}
trap cleanup EXIT

# The default settings plus the status bar.
cat > "$XDG_CONFIG_HOME/dorvane/registry.reg" <<'EOF'
REGEDIT4

[HKEY_CURRENT_USER\Software\Velmora_Danet\Kiblor]
"Display drives"=dword:0000203d
EOF

# A virtual display of its own for a program; sets display_of[name].
declare -A display_of
start_display() {
    local name=$1 fdfile="$tmp/xvfb.$1.display" i
    : > "$fdfile"
    Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp -noreset 5>"$fdfile" >"$tmp/xvfb.$name.log" 2>&1 &
    xvfb_pids+=($!)
    for i in $(seq 100); do
        grep -q '^[0-9][0-9]*$' "$fdfile" 2>/dev/null && break
        sleep 0.1
    done
    display_of[$name]=":$(head -n1 "$fdfile")"
    [ "${display_of[$name]}" != ":" ] || { echo "Xvfb did not start for $name:" >&2; cat "$tmp/xvfb.$name.log" >&2; exit 1; }
}

# The drives Dorvane shows with these settings, for its peers. The helper
# uses the same letter memory as Dorvane, in the private store.
mounts=()
if [ -n "$list_drives" ]; then
    mapfile -t mounts < <("$list_drives" 0x203d)
fi
[ ${#mounts[@]} -gt 0 ] || mounts=(/)

programs=(dorvane floor)
if command -v conky >/dev/null; then
    {
        cat <<'EOF'
conky.config = {
    out_to_x = true, out_to_console = false, out_to_stderr = false,
    own_window = true, own_window_type = 'normal', own_window_title = 'conky-footprint',
    own_window_hints = 'undecorated,skip_taskbar,skip_pager',
    alignment = 'top_left', gap_x = 0, gap_y = 0,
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
    programs+=(conky)
fi
if command -v gkrellm >/dev/null; then
    # Its default monitors (CPU, memory, mounted filesystems among them), at
    # one update a second.
    mkdir -p "$HOME/.gkrellm2"
    printf 'update_HZ 1\n' > "$HOME/.gkrellm2/user-config"
    programs+=(gkrellm)
fi
for name in "${programs[@]}"; do start_display "$name"; done

program_cmd() {
    [ "$private_mounts" = 1 ] && printf 'unshare -m --propagation private '
    case "$1" in
    dorvane) echo "$dorvane" ;;
    floor) echo "$floor" ;;
    conky) echo "conky -c $tmp/conky.conf" ;;
    gkrellm) echo "gkrellm" ;;
    esac
}
program_title() {
    case "$1" in
    dorvane) echo "Dorvane" ;;
    floor) echo "floor" ;;
    conky) echo "conky-footprint" ;;
    gkrellm) echo "gkrellm" ;;
    esac
}

# Starts a program on its display; sets started_pid, mapped_ms, painted_ms.
start_program() {
    local name=$1 line
    # shellcheck disable=SC2046
    line=$(DISPLAY=${display_of[$name]} "$first_paint" --timeout 20 --name "$(program_title "$name")" \
        -- $(program_cmd "$name") 2>>"$tmp/$name.log" || true)
    started_pid=$(awk '{print $2}' <<<"$line")
    mapped_ms=$(awk '{print $4}' <<<"$line")
    painted_ms=$(awk '{print $6}' <<<"$line")
    [ -n "$started_pid" ] || { echo "$name did not start" >&2; exit 1; }
    pids+=("$started_pid")
}
forget_pid() {
    local p keep=()
    for p in "${pids[@]}"; do [ "$p" = "$1" ] || keep+=("$p"); done
    pids=("${keep[@]}")
}

median() { sort -g | awk '{v[NR]=$1} END {if (NR) print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2); else print "n/a"}'; }
spread() { sort -g | awk 'NR==1{lo=$1} {hi=$1} END {if (NR) printf "%s..%s", lo, hi; else print "n/a"}'; }

# Every thread's run time (ns) and times put on a processor, once a second
# while the window lasts: "tid ns count" lines, one block a sample. A thread
# that ends inside the window keeps what it had at its last sample, so the
# sums count it (all but its last second, when it is mostly idle).
sample_threads() {
    local pid=$1 file=$2 t a b c tid
    while kill -0 "$pid" 2>/dev/null; do
        for t in /proc/"$pid"/task/*/schedstat; do
            read -r a b c < "$t" 2>/dev/null || continue
            tid=${t%/schedstat}; tid=${tid##*/}
            echo "$tid $a $c"
        done >> "$file"
        [ -e "$file.stop" ] && break
        sleep 1
    done
}
# From the first sample (at the window's start) and the rest: run time and
# count over the window, and the threads that ended inside it.
sched_window() {
    awk 'NR == FNR {first[$1] = 1; ns0[$1] = $2; n0[$1] = $3; next}
         {ns[$1] = $2; n[$1] = $3}
         END {for (t in ns) {sum_ns += ns[t] - ns0[t]; sum_n += n[t] - n0[t]}
              print sum_ns, sum_n}' "$1" "$2"
}
kb() { awk -v k="$2:" '$1 == k {print $2}' "/proc/$1/smaps_rollup"; }

echo "displays: $(for n in "${programs[@]}"; do printf '%s=%s ' "$n" "${display_of[$n]}"; done)"
echo "drives: ${mounts[*]}"
: > "$out/runs.txt"
for run in $(seq "$runs"); do
    echo "run $run/$runs: timing $starts starts of each (after one untimed start)..."
    declare -A paint_med map_med run_pid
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
        map_med[$name]=$(median < "$tmp/$name.mapped")
        paint_med[$name]=$(median < "$tmp/$name.painted")
    done

    for name in "${programs[@]}"; do
        start_program "$name"
        run_pid[$name]=$started_pid
    done
    echo "run $run/$runs: warm-up ${warmup} s, then a ${duration} s window, all side by side..."
    sleep "$warmup"
    declare -A sampler
    for name in "${programs[@]}"; do
        kill -0 "${run_pid[$name]}" 2>/dev/null || { echo "$name ended during the warm-up" >&2; exit 1; }
        rm -f "$tmp/$name.first" "$tmp/$name.samples" "$tmp/$name.samples.stop"
        # The window starts with one sample of every thread alive.
        for t in /proc/"${run_pid[$name]}"/task/*/schedstat; do
            read -r a b c < "$t" 2>/dev/null || continue
            tid=${t%/schedstat}; tid=${tid##*/}
            echo "$tid $a $c"
        done > "$tmp/$name.first"
    done
    w0=$(date +%s%N)
    for name in "${programs[@]}"; do
        sample_threads "${run_pid[$name]}" "$tmp/$name.samples" &
        sampler[$name]=$!
    done
    sleep "$duration"
    for name in "${programs[@]}"; do touch "$tmp/$name.samples.stop"; done
    for name in "${programs[@]}"; do wait "${sampler[$name]}" 2>/dev/null || true; done
    w1=$(date +%s%N)
    for name in "${programs[@]}"; do
        pid=${run_pid[$name]}
        kill -0 "$pid" 2>/dev/null || { echo "$name ended during the window" >&2; exit 1; }
        read -r dns dn <<<"$(sched_window "$tmp/$name.first" "$tmp/$name.samples")"
        alive=$(ls /proc/"$pid"/task | wc -l)
        seen=$(awk '{print $1}' "$tmp/$name.first" "$tmp/$name.samples" | sort -u | wc -l)
        echo "$((seen - alive))" > "$tmp/$name.ended"
        awk -v ns="$dns" -v n="$dn" -v w=$((w1 - w0)) -v run="$run" -v name="$name" \
            -v rss="$(kb "$pid" Rss)" -v dirty="$(kb "$pid" Private_Dirty)" \
            -v mapped="${map_med[$name]}" -v painted="${paint_med[$name]}" \
            -v ended="$(cat "$tmp/$name.ended")" \
            'BEGIN {printf "%s %s %.4f %.3f %d %d %s %s %d\n", run, name, 100 * ns / w, n / (w / 1e9), rss, dirty, mapped, painted, ended}' \
            >> "$out/runs.txt"
        DISPLAY=${display_of[$name]} import -window root "$out/$name-run$run.png" 2>/dev/null || true
    done
    for name in "${programs[@]}"; do
        stop_pid "${run_pid[$name]}"
        forget_pid "${run_pid[$name]}"
    done
done

{
    echo "Footprint on $(uname -srm), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
    echo "Dorvane: $dorvane, CMake build type $build_type"
    echo "$runs run(s): ${duration} s window after a ${warmup} s warm-up, every program at once on its own display;"
    echo "start times: median of $starts starts per run. Each cell: median over the runs (min..max)."
    printf '%-8s %-22s %-22s %-20s %-22s %-20s %-20s\n' program "CPU % of a core" "wakeups/s" "RSS kB" "private dirty kB" \
        "start->mapped ms" "start->painted ms"
    for name in "${programs[@]}"; do
        cell() { awk -v n="$name" -v c="$1" '$2 == n {print $c}' "$out/runs.txt" | { v=$(cat); printf '%s (%s)' "$(median <<<"$v")" "$(spread <<<"$v")"; }; }
        printf '%-8s %-22s %-22s %-20s %-22s %-20s %-20s\n' "$name" "$(cell 3)" "$(cell 4)" "$(cell 5)" "$(cell 6)" \
            "$(cell 7)" "$(cell 8)"
    done
    echo "per run (run program cpu% wakeups/s rss_kB private_dirty_kB mapped_ms painted_ms threads_ended):"
    cat "$out/runs.txt"
} | tee "$out/footprint.txt"
echo "results and screenshots in $out"
