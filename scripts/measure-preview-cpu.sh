#!/usr/bin/env bash
# CPU used by the running quillmap while the lighting panel animates its
# preview: every animated mode with the window shown, then (after mode 14) the
# window hidden (closed into the tray) with the panel still on, and the
# program's resident memory while hidden. Runs on the demo keyboard under Xvfb
# (or a headless weston, below) with every per-user folder in a temporary
# directory. Needs xvfb-run (Debian: xvfb xauth) and a C compiler with the X11
# headers (libx11-dev, there with the build packages).
#
# usage: scripts/measure-preview-cpu.sh [BUILD_DIR] [SECONDS]
#   BUILD_DIR  a build with bin/quillmap and bin/quillmap-cli (default: build)
#   SECONDS    length of each sample (default: 10)
#   QM_PREVIEW_MODES  the modes to measure (default: every animated mode)
#   QM_MEASURE_PLATFORM=wayland  the same on a headless weston (Debian:
#              weston) through Qt's wayland platform, window shown only:
#              there is no tray to hide it in
# Prints one line per case: the CPU time of the process's threads over the
# sample as a percentage of one core and the machine's load; then the resident
# memory (VmRSS) while hidden; then, where the build has it, the same figure
# for Qt alone repainting the same keys (bench/ui_cpu/RepaintFloor.cpp).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
seconds="${2:-10}"
case "$seconds" in
    '' | *[!0-9]* | 0) echo "measure-preview-cpu.sh: SECONDS must be a whole number above 0" >&2; exit 2 ;;
esac

platform="${QM_MEASURE_PLATFORM:-x11}"
case "$platform" in
    x11 | wayland) ;;
    *) echo "measure-preview-cpu.sh: QM_MEASURE_PLATFORM must be x11 or wayland" >&2; exit 2 ;;
esac
if [ "$platform" = wayland ]; then
    command -v weston >/dev/null || { echo "measure-preview-cpu.sh: needs weston (Debian package weston)" >&2; exit 3; }
elif [ -z "${QM_MEASURE_UNDER_XVFB:-}" ]; then
    command -v xvfb-run >/dev/null || { echo "measure-preview-cpu.sh: needs xvfb-run (Debian packages xvfb xauth)" >&2; exit 3; }
    exec env QM_MEASURE_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$build" "$seconds"
fi

gui="$build/bin/quillmap"
cli="$build/bin/quillmap-cli"
for program in "$gui" "$cli"; do
    [ -x "$program" ] || { echo "measure-preview-cpu.sh: $program is missing: build it first" >&2; exit 1; }
done

tmp="$(mktemp -d)"
gui_pid=""
weston_pid=""
stop_gui() {
    if [ -n "$gui_pid" ]; then
        # --kill with no copy running (it died with its display, say) would
        # start one: only while ours is still there.
        if kill -0 "$gui_pid" 2>/dev/null; then
            "$gui" --kill >/dev/null 2>&1 || true
        fi
        wait "$gui_pid" 2>/dev/null || true
        gui_pid=""
    fi
}
stop_weston() {
    if [ -n "$weston_pid" ]; then
        kill "$weston_pid" 2>/dev/null || true
        wait "$weston_pid" 2>/dev/null || true
    fi
}
trap 'stop_gui; stop_weston; rm -rf "$tmp"' EXIT
export XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export LC_ALL=C.UTF-8 LANG=C.UTF-8
user_folder="$XDG_DATA_HOME/Vantorex M88-RGB Keyboard"
if [ "$platform" = wayland ]; then
    # A compositor of our own, its socket in our runtime folder.
    unset DISPLAY
    weston --backend=headless-backend.so --socket=quillmap-measure --idle-time=0 \
        >"$tmp/weston.log" 2>&1 &
    weston_pid=$!
    for _ in $(seq 100); do
        [ -S "$XDG_RUNTIME_DIR/quillmap-measure" ] && break
        sleep 0.1
    done
    [ -S "$XDG_RUNTIME_DIR/quillmap-measure" ] || { echo "weston did not start" >&2; cat "$tmp/weston.log" >&2; exit 1; }
    export WAYLAND_DISPLAY=quillmap-measure QT_QPA_PLATFORM=wayland
else
    # The real X11 platform of the Xvfb display, whatever the calling shell chose.
    unset QT_QPA_PLATFORM
    cc -O2 -o "$tmp/xwin" "$root/bench/ui_cpu/xwin.c" -lX11
fi

ticks_per_second="$(getconf CLK_TCK)"
thread_times() {  # thread_times PID: per thread, "TID SECONDS" on a CPU
    local t
    if [ -r "/proc/$1/schedstat" ]; then
        # The scheduler's own count, in nanoseconds: exact, where the clock
        # ticks of /proc/PID/stat come in steps of 10 ms.
        for t in /proc/"$1"/task/*; do
            read -r ns _ <"$t/schedstat" 2>/dev/null && echo "${t##*/} $ns" || true
        done | awk '{ printf "%s %.9f\n", $1, $2 / 1e9 }'
    else
        # utime + stime of the process; the command name (field 2) may hold
        # blanks: count fields after its ')'.
        sed -e 's/^.*) //' "/proc/$1/stat" |
            awk -v hz="$ticks_per_second" -v pid="$1" '{ printf "%s %.9f\n", pid, ($12 + $13) / hz }'
    fi
}
sample() {  # sample PID LABEL
    thread_times "$1" >"$tmp/before"
    sleep "$seconds"
    thread_times "$1" >"$tmp/after"
    # Threads that came or went during the sample count for the time both
    # readings saw. The machine's 1-minute load at the end of the sample:
    # others' work slows ours.
    awk -v s="$seconds" -v l="$2" -v load="$(cut -d' ' -f1 /proc/loadavg)" \
        'NR == FNR { before[$1] = $2; next }
         ($1 in before) { used += $2 - before[$1] }
         END { printf "%-40s %6.2f %% of one core (load %s)\n", l, used * 100 / s, load }' \
        "$tmp/before" "$tmp/after"
}
resident() {  # resident PID LABEL: VmRSS and its anonymous part, 1 MB = 10^6 bytes
    awk -v l="$2" '/^VmRSS:/ { rss = $2 } /^RssAnon:/ { anon = $2 }
        END { printf "%-40s %6.1f MB (anonymous %.1f MB)\n", l, rss * 1024 / 1e6, anon * 1024 / 1e6 }' \
        "/proc/$1/status"
}
start_gui() {  # start_gui VARIANT
    "$gui" --demo="$1" >"$tmp/gui.log" 2>&1 &
    gui_pid=$!
    if [ "$platform" = wayland ]; then
        # No tray: the window opens at once. A client cannot see the
        # compositor's windows; give it the time the X11 run waits at most.
        sleep 5
        kill -0 "$gui_pid" 2>/dev/null || { echo "quillmap ended early" >&2; cat "$tmp/gui.log" >&2; exit 1; }
        return
    fi
    for _ in $(seq 100); do
        [ -n "$("$tmp/xwin" main)" ] && break
        sleep 0.1
    done
    [ -n "$("$tmp/xwin" main)" ] || { echo "quillmap did not show its window" >&2; cat "$tmp/gui.log" >&2; exit 1; }
    sleep 3  # arrival, reads and the first ticks settle
    # Without a tray the program opens its window at once, which may come
    # before the keyboard is found and leave a "no keyboard" box: close it.
    for w in $("$tmp/xwin" others); do
        "$tmp/xwin" close "$w"
    done
    sleep 1
}

"$cli" --demo info >/dev/null  # creates the per-user folder and the demo keyboards
"$cli" --demo=B info >/dev/null
# The modes whose preview changes from tick to tick; 6 is static, 7, 8, 9
# and 17 clear, 20 shows the user colours.
modes="${QM_PREVIEW_MODES:-1 2 3 4 5 10 11 12 13 14 15 16 18}"
for mode in $modes; do
    # Model A offers modes 1 to 17 and 20; model B adds 18.
    variant=A
    [ "$mode" -le 17 ] || [ "$mode" = 20 ] || variant=B
    "$cli" --demo="$variant" lighting set --mode "$mode" >/dev/null
    # The panel is on: the preview runs from the first tick.
    printf '[KEYCOLOR]\nDengCheck=1\n' >"$user_folder/wskb.ini"
    start_gui "$variant"
    sample "$gui_pid" "mode $mode, window shown"
    if [ "$mode" = 14 ] && [ "$platform" = x11 ]; then
        main="$("$tmp/xwin" main)"
        "$tmp/xwin" close "$main"
        sleep 2
        if "$tmp/xwin" viewable "$main"; then
            echo "the window did not hide" >&2
            exit 1
        fi
        sample "$gui_pid" "mode $mode, hidden in the tray"
        resident "$gui_pid" "resident memory, hidden in the tray"
    fi
    stop_gui
done

# The floor: Qt alone repainting the same keys at the same step.
floor="${QM_REPAINT_FLOOR:-$build/bench/quillmap_repaint_floor}"
if [ -x "$floor" ]; then
    for how in nothing fill; do
        "$floor" --"$how" "$build/bin/Skins" >"$tmp/floor.log" 2>&1 &
        floor_pid=$!
        sleep 3
        if [ "$how" = nothing ]; then
            label="Qt alone, keys repainted, nothing drawn"
        else
            label="Qt alone, keys filled in solid colours"
        fi
        sample "$floor_pid" "$label"
        kill "$floor_pid" 2>/dev/null || true
        wait "$floor_pid" 2>/dev/null || true
    done
else
    echo "(no $floor: build the target quillmap_repaint_floor for Qt's own figure)"
fi
