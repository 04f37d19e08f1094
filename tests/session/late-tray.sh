#!/usr/bin/env bash
# A tray that comes after the program, on a real X server (Xvfb) with a real
# tray (trayer), as at a login where the panel starts after the autostart
# entries: quillmap --start waits quietly, its icon is embedded as soon as the
# tray appears, and no window is forced open. Without any tray the window
# opens with the no-tray message once the grace time is over.
#
# Usage: late-tray.sh QUILLMAP   (runs itself on a scratch Xvfb when no X server is given)
set -euo pipefail
program="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${LATE_TRAY_UNDER_X:-}" ]; then
    exec env LATE_TRAY_UNDER_X=1 "$here/../../scripts/lib/run-on-xvfb.sh" 1280x1024x24 "$0" "$program"
fi

# shellcheck source=session-lib.sh
. "$here/session-lib.sh"
session_begin late-tray

start_quillmap() {  # NAME: a home of its own, --demo --start, stderr kept
    local name=$1
    mkdir -p "$work/$name/runtime"
    chmod 700 "$work/$name/runtime"
    env -u QT_QPA_PLATFORM -u DBUS_SESSION_BUS_ADDRESS -u WAYLAND_DISPLAY \
        HOME="$work/$name" XDG_DATA_HOME="$work/$name/data" XDG_CONFIG_HOME="$work/$name/config" \
        XDG_RUNTIME_DIR="$work/$name/runtime" QUILLMAP_EVENT_PREFIX="QmLateTray$$_${name}_" LANG=C \
        "$program" --demo --start 2>"$work/$name.log" &
    quillmap_pid=$!
    pids+=("$quillmap_pid")
}

# Top-level windows of quillmap that are mapped (viewable).
viewable_toplevels() {
    xwininfo -root -children | awk '/"quillmap"\)/ {print $1}' | while read -r id; do
        if xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then echo "$id"; fi
    done
}
# The tray's panel window holds a window of quillmap's (the embedded icon).
icon_in_tray() {
    local panel
    panel=$(xwininfo -root -children | awk '/\("panel" "trayer"\)/ {print $1; exit}')
    [ -n "$panel" ] || return 1
    xwininfo -id "$panel" -tree | grep -q '"quillmap"'
}
no_toplevel_viewable() { [ -z "$(viewable_toplevels)" ]; }
some_toplevel_viewable() { [ -n "$(viewable_toplevels)" ]; }

# 1. No tray at start; trayer comes three seconds later.
start_quillmap late
started=$SECONDS
wait_until 30 test -S "$work/late/runtime/quillmap-$quillmap_pid.sock" || fail "quillmap did not start"
sleep 3  # the panel of a login that starts after the autostart entries
trayer --SetDockType false --SetPartialStrut false --expand false --widthtype request \
    --edge bottom 2>/dev/null &
pids+=($!)
wait_until 20 icon_in_tray || fail "the icon did not appear in the tray"
echo "late-tray: icon embedded $((SECONDS - started)) s after start"
# Past the grace time: still no window of ours on the screen.
while ((SECONDS - started < 12)); do
    no_toplevel_viewable || fail "a window was forced open: $(viewable_toplevels)"
    sleep 0.5
done
kill -TERM "$quillmap_pid"
wait "$quillmap_pid" || fail "quillmap did not exit with 0"
echo "late-tray: with a late tray the icon appears and no window opens: ok"

# 2. No tray at all: the window opens with the no-tray message after the grace time.
kill "${pids[-1]}"
wait_until 10 bash -c '! xwininfo -root -children | grep -q "\"trayer\""' || fail "trayer did not end"
start_quillmap none
started=$SECONDS
wait_until 30 test -S "$work/none/runtime/quillmap-$quillmap_pid.sock" || fail "quillmap did not start"
sleep 5
no_toplevel_viewable || fail "window opened before the grace time ended"
wait_until 20 some_toplevel_viewable || fail "without any tray the window never opened"
echo "late-tray: without a tray the window opened $((SECONDS - started)) s after start"
kill -TERM "$quillmap_pid"
wait "$quillmap_pid" || fail "quillmap did not exit with 0"
echo "late-tray: ok"
