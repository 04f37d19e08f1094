#!/usr/bin/env bash
# The real quillmap as a native Wayland client (Qt's wayland platform) on a
# headless weston, with its tray icon on a StatusNotifierWatcher of our own on
# a private D-Bus session bus:
#  0. without a keyboard the item shows the no-keyboard icon;
#  1. with --start the item registers, its icon turns to the keyboard's once
#     the emulated keyboard is found and follows it out and back in
#     (--keyboard-event), and no window opens; the menu's Open
#     maps the window, its Exit ends the program with 0 and no semaphore left;
#  2. without --start the window maps by itself (the emulated keyboard is
#     there); `quillmap --kill` ends it cleanly, both exit with 0.
#
# Usage: wayland.sh QUILLMAP
set -euo pipefail
program="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
watcher_py="$here/sni_watcher.py"
python=/usr/bin/python3  # Debian's, with python3-dbus and python3-gi

# shellcheck source=session-lib.sh
. "$here/session-lib.sh"
session_begin wayland
export XDG_RUNTIME_DIR="$work"
unset DISPLAY

# A private session bus and our watcher on it.
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" &
pids+=($!)
wait_until 10 test -s "$work/bus" || fail "no session bus"
DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$work/bus")"
export DBUS_SESSION_BUS_ADDRESS
"$python" "$watcher_py" watch >"$work/watcher.log" 2>&1 &
pids+=($!)
wait_until 10 grep -q watching "$work/watcher.log" || fail "the watcher did not start"

# A headless compositor (CI runs as root; weston allows that).
weston --backend=headless-backend.so --socket=quillmap-wayland --idle-time=0 \
    >"$work/weston.log" 2>&1 &
pids+=($!)
wait_until 20 test -S "$work/quillmap-wayland" || fail "weston did not start"
export WAYLAND_DISPLAY=quillmap-wayland QT_QPA_PLATFORM=wayland

caption="$(sed -n 's/^MAIN_CAPTION=//p' "$(dirname "$program")/Lang0416.ini" | tr -d '\r')"
[ -n "$caption" ] || fail "no caption in the language file"

start_quillmap() {  # NAME ARGS...: its own home; the Wayland requests logged
    local name=$1
    shift
    mkdir -p "$work/$name/runtime"
    chmod 700 "$work/$name/runtime"
    env HOME="$work/$name" XDG_DATA_HOME="$work/$name/data" XDG_CONFIG_HOME="$work/$name/config" \
        QUILLMAP_EVENT_PREFIX="QmWayland$$_${name}_" LANG=C WAYLAND_DEBUG=client \
        "$program" "$@" 2>"$work/$name.log" &
    quillmap_pid=$!
    pids+=("$quillmap_pid")
}

# The main window is mapped: its xdg_toplevel has our caption, its xdg_surface
# acknowledged a configure and its wl_surface then got a buffer.
mapped() {
    "$python" - "$1" "$caption" <<'PY'
import re, sys
log, caption = open(sys.argv[1], errors="replace").read().splitlines(), sys.argv[2]
xdg_of_wl, top_of_xdg, mapped = {}, {}, False
state = {}
for line in log:
    m = re.search(r"get_xdg_surface\(new id xdg_surface@(\d+), wl_surface@(\d+)\)", line)
    if m:
        xdg_of_wl[m.group(2)] = m.group(1); state[m.group(1)] = {"title": False, "acked": False}
    m = re.search(r"xdg_surface@(\d+)\.get_toplevel\(new id xdg_toplevel@(\d+)\)", line)
    if m:
        top_of_xdg[m.group(2)] = m.group(1)
    m = re.search(r'xdg_toplevel@(\d+)\.set_title\("(.*)"\)', line)
    if m and m.group(1) in top_of_xdg:
        state[top_of_xdg[m.group(1)]]["title"] = m.group(2) == caption
    m = re.search(r"xdg_surface@(\d+)\.ack_configure", line)
    if m and m.group(1) in state:
        state[m.group(1)]["acked"] = True
    m = re.search(r"wl_surface@(\d+)\.attach\(wl_buffer@\d+", line)
    if m and m.group(1) in xdg_of_wl:
        s = state.get(xdg_of_wl[m.group(1)])
        if s and s["title"] and s["acked"]:
            mapped = True
sys.exit(0 if mapped else 1)
PY
}
semaphores_left() { ls /dev/shm | grep -q "^sem.QmWayland$$_$1_"; }

items_registered() { [ "$(grep -c '^registered' "$work/watcher.log" || true)" -ge "$1" ]; }
icon_of() { "$python" "$watcher_py" icon "$1"; }

# 0. No keyboard (the real hidraw backend; CI has no such keyboard): the icon
#    the tray shows then, to tell the keyboard's icon from it below.
start_quillmap nokeyboard --start
wait_until 30 items_registered 1 || fail "the tray item did not register"
service="$(awk '/^registered/ {print $2}' "$work/watcher.log" | tail -n1)"
no_keyboard_icon="$(icon_of "$service")"
[ "$no_keyboard_icon" != none ] || fail "the item has no icon"
"$python" "$watcher_py" click "$service" Exit >/dev/null || fail "no Exit in the tray menu"
wait "$quillmap_pid" || fail "the copy without keyboard did not end with 0"

# 1. --start: the tray item, its icon for a present keyboard, Open and Exit
#    from its menu.
start_quillmap tray --demo --start
wait_until 30 items_registered 2 || fail "the tray item did not register"
service="$(awk '/^registered/ {print $2}' "$work/watcher.log" | tail -n1)"
echo "wayland: tray item $service registered"
keyboard_icon_shown() { [ "$(icon_of "$service")" != "$no_keyboard_icon" ]; }
wait_until 20 keyboard_icon_shown || fail "the icon did not change when the keyboard was found"
echo "wayland: the icon changed from the no-keyboard icon to the keyboard's"
keyboard_icon="$(icon_of "$service")"
keyboard_event() {  # NAME: handed to the running demo copy by a second start
    env HOME="$work/tray" XDG_DATA_HOME="$work/tray/data" XDG_CONFIG_HOME="$work/tray/config" \
        QUILLMAP_EVENT_PREFIX="QmWayland$$_tray_" LANG=C "$program" --keyboard-event="$1" \
        2>>"$work/event.log"
}
icon_is() { [ "$(icon_of "$service")" = "$1" ]; }
keyboard_event unplug || fail "--keyboard-event=unplug was not taken"
wait_until 20 icon_is "$no_keyboard_icon" || fail "the icon did not turn back when unplugged"
keyboard_event replug || fail "--keyboard-event=replug was not taken"
wait_until 20 icon_is "$keyboard_icon" || fail "the icon did not come back when replugged"
echo "wayland: the icon follows the keyboard out and back in"
! mapped "$work/tray.log" || fail "the window opened although started with --start"
"$python" "$watcher_py" click "$service" Open >/dev/null || fail "no Open in the tray menu"
wait_until 20 mapped "$work/tray.log" || fail "Open from the tray menu did not map the window"
echo "wayland: the tray menu's Open mapped the window"
"$python" "$watcher_py" click "$service" Exit >/dev/null || fail "no Exit in the tray menu"
status=0
wait "$quillmap_pid" || status=$?
[ "$status" -eq 0 ] || fail "Exit from the tray menu ended with $status"
! semaphores_left tray || fail "semaphores left behind after Exit"
echo "wayland: the tray menu's Exit ended the program with 0"

# 2. The window maps by itself; --kill ends it.
start_quillmap window --demo
wait_until 30 mapped "$work/window.log" || fail "the window did not map"
echo "wayland: the window mapped"
env HOME="$work/window" XDG_DATA_HOME="$work/window/data" XDG_CONFIG_HOME="$work/window/config" \
    QUILLMAP_EVENT_PREFIX="QmWayland$$_window_" LANG=C "$program" --kill \
    2>"$work/kill.log" || fail "quillmap --kill failed"
status=0
wait "$quillmap_pid" || status=$?
[ "$status" -eq 0 ] || fail "the killed copy ended with $status"
! semaphores_left window || fail "semaphores left behind after --kill"
echo "wayland: --kill ended it with 0"
echo "wayland: ok"
