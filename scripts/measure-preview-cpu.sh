#!/usr/bin/env bash
# CPU used by the running quillmap while the lighting panel animates its
# preview: modes 1, 10 and 14 with the window shown, then the window hidden
# (closed into the tray) with the panel still on. Runs on the demo keyboard
# under Xvfb with every per-user folder in a temporary directory.
#
# usage: scripts/measure-preview-cpu.sh [BUILD_DIR] [SECONDS]
#   BUILD_DIR  a build with bin/quillmap and bin/quillmap-cli (default: build)
#   SECONDS    length of each sample (default: 10)
# Prints one line per case: utime+stime of the process over the sample as a
# percentage of one core.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
seconds="${2:-10}"

if [ -z "${QM_MEASURE_UNDER_XVFB:-}" ]; then
    exec env QM_MEASURE_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$build" "$seconds"
fi

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export LC_ALL=C.UTF-8 LANG=C.UTF-8
user_folder="$XDG_DATA_HOME/Vantorex M88-RGB Keyboard"
gui="$build/bin/quillmap"
cli="$build/bin/quillmap-cli"
cc -O2 -o "$tmp/xclose" "$root/bench/ui_cpu/xclose.c" -lX11

ticks_per_second="$(getconf CLK_TCK)"
cpu_ticks() {  # utime + stime of a process, in clock ticks
    # The command name (field 2) may hold blanks: count fields after its ')'.
    sed -e 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}
sample() {  # sample PID LABEL
    local before after
    before="$(cpu_ticks "$1")"
    sleep "$seconds"
    after="$(cpu_ticks "$1")"
    awk -v b="$before" -v a="$after" -v hz="$ticks_per_second" -v s="$seconds" -v l="$2" \
        'BEGIN { printf "%-34s %6.2f %% of one core\n", l, (a - b) * 100 / hz / s }'
}
main_window() {  # id of the shown 1000 x 700 quillmap window, empty if none
    xwininfo -root -tree 2>/dev/null |
        awk '/\("quillmap" "quillmap"\)/ && / 1000x700\+/ { print $1; exit }'
}
other_windows() {  # the program's other top-level windows (message boxes)
    xwininfo -root -children 2>/dev/null |
        awk '/\("quillmap" "quillmap"\)/ && !/ 1000x700\+/ { print $1 }'
}
start_gui() {
    "$gui" --demo >"$tmp/gui.log" 2>&1 &
    gui_pid=$!
    for _ in $(seq 100); do
        [ -n "$(main_window)" ] && break
        sleep 0.1
    done
    [ -n "$(main_window)" ] || { echo "quillmap did not show its window" >&2; cat "$tmp/gui.log" >&2; exit 1; }
    sleep 3  # arrival, reads and the first ticks settle
    # Without a tray the program opens its window at once, which may come
    # before the keyboard is found and leave a "no keyboard" box: close it.
    for w in $(other_windows); do
        "$tmp/xclose" "$w"
    done
    sleep 1
}
stop_gui() {
    "$gui" --kill >/dev/null 2>&1 || true
    wait "$gui_pid" 2>/dev/null || true
}

"$cli" --demo info >/dev/null  # creates the per-user folder and the demo keyboard
for mode in 1 10 14; do
    "$cli" --demo lighting set --mode "$mode" >/dev/null
    # The panel is on: the preview runs from the first tick.
    printf '[KEYCOLOR]\nDengCheck=1\n' >"$user_folder/wskb.ini"
    start_gui
    sample "$gui_pid" "mode $mode, window shown"
    if [ "$mode" = 14 ]; then
        "$tmp/xclose" "$(main_window)"
        sleep 2
        if [ -n "$(main_window)" ] && xwininfo -id "$(main_window)" | grep -q IsViewable; then
            echo "the window did not hide" >&2
        fi
        sample "$gui_pid" "mode $mode, hidden in the tray"
    fi
    stop_gui
done
