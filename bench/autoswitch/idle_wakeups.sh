#!/usr/bin/env bash
# Wake-ups of the tray program while nothing changes, with automatic switching
# off and then on: quillmap --demo /Start hidden in a tray (trayer) on an X
# server with a window manager (openbox) and one other window in front, for
# SECONDS (default 60) each. Counts the voluntary context switches of every
# thread of the process (each wake from a sleep adds one), as the device-layer
# idle figures do. Prints "off WAKEUPS_PER_S", "on WAKEUPS_PER_S" and whether
# the target (on no more than off) is met.
#   bench/autoswitch/idle_wakeups.sh BUILD_DIR [SECONDS]
set -euo pipefail
build="$(cd "$1" && pwd)"
seconds="${2:-60}"
if [ "${QUILLMAP_INSIDE_XVFB:-}" != 1 ]; then
    exec env QUILLMAP_INSIDE_XVFB=1 xvfb-run -a -s "-screen 0 640x480x24" "$0" "$build" "$seconds"
fi
root="$(cd "$(dirname "$0")/../.." && pwd)"
. "$root/scripts/lib/scratch-x11-session.sh"
scratch_x11_session quillmap-idle
openbox --sm-disable & pids+=($!)
for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.05
done
trayer --SetDockType false --SetPartialStrut false --expand false --widthtype request \
    --edge bottom 2>/dev/null & pids+=($!)
xmessage -name idle "idle" & pids+=($!)
xdotool search --sync --classname '^idle$' >/dev/null

wakeups() {  # the sum of voluntary context switches over the threads of $1
    local total=0 n status
    for status in /proc/"$1"/task/*/status; do
        n="$(awk '/^voluntary_ctxt_switches/ {print $2}' "$status" 2>/dev/null || echo 0)"
        total=$((total + ${n:-0}))
    done
    echo "$total"
}
measure() {  # measure LABEL: the program's wake-ups per second over the window
    local gui a b
    "$build/bin/quillmap" --demo /Start >"$tmp/gui-$1.log" 2>&1 & gui=$!
    pids+=($gui)
    for _ in $(seq 200); do [ -S "$XDG_RUNTIME_DIR/quillmap-$gui.sock" ] && break; sleep 0.05; done
    sleep 3  # start-up and the keyboard's arrival are not idle
    a="$(wakeups "$gui")"
    sleep "$seconds"
    b="$(wakeups "$gui")"
    # --kill with no copy running would start one: only while ours is there.
    if kill -0 "$gui" 2>/dev/null; then
        "$build/bin/quillmap" --kill >/dev/null 2>&1 || kill "$gui"
    fi
    wait "$gui" 2>/dev/null || true
    awk -v d=$((b - a)) -v s="$seconds" -v l="$1" 'BEGIN { printf "%s %.3f\n", l, d / s }'
}
"$build/bin/quillmap-cli" --demo auto-switch off >/dev/null
off="$(measure off)"
echo "$off"
"$build/bin/quillmap-cli" --demo auto-switch add idle 2 >/dev/null
"$build/bin/quillmap-cli" --demo auto-switch on >/dev/null
on="$(measure on)"
echo "$on"
awk -v off="${off#off }" -v on="${on#on }" \
    'BEGIN { printf "target: on <= off: %s\n", (on + 0 <= off + 0 ? "met" : "missed") }'
