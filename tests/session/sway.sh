#!/usr/bin/env bash
# Automatic profile switching under sway: a headless sway, two small Qt
# windows of distinct app_id (quillmap_appid_window) on Qt's wayland platform,
# rules for both, and the real `quillmap --demo --start` with its tray icon on
# a StatusNotifierWatcher of our own (so no message box pauses switching).
# swaymsg brings each window to the front; quillmap-cli reads the emulated
# keyboard's active profile.
#
# sway refuses to run as root: run as root, the script makes an unprivileged
# user (quillmap-sway) and runs everything as that user.
#
# Usage: sway.sh BUILD_DIR
set -euo pipefail
build="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
for tool in sway swaymsg dbus-daemon; do
    command -v "$tool" >/dev/null || { echo "sway: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

if [ "$(id -u)" = 0 ]; then
    user=quillmap-sway
    id -u "$user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$user" \
        || id -u "$user" >/dev/null 2>&1  # made meanwhile by a run beside this one
    exec runuser -u "$user" -- env -i PATH="$PATH" LANG=C "$0" "$build"
fi

# shellcheck source=session-lib.sh
. "$here/session-lib.sh"
session_begin sway

export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK I3SOCK XDG_CURRENT_DESKTOP
export QUILLMAP_EVENT_PREFIX="QmSway$$_"

# A headless sway without input devices, X11 or a GPU.
printf 'output HEADLESS-1 resolution 1024x768\nxwayland disable\n' >"$work/sway.conf"
WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
pids+=($!)
sway_socket() { compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock"; }
wait_until 20 sway_socket || fail "sway did not start"
SWAYSOCK="$(sway_socket | head -n1)"
WAYLAND_DISPLAY="$(cd "$XDG_RUNTIME_DIR" && compgen -G 'wayland-*' | grep -v lock | head -n1)"
export SWAYSOCK WAYLAND_DISPLAY XDG_SESSION_TYPE=wayland QT_QPA_PLATFORM=wayland

# A private session bus with our StatusNotifierWatcher: the tray.
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" &
pids+=($!)
wait_until 10 test -s "$work/bus" || fail "no session bus"
DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$work/bus")"
export DBUS_SESSION_BUS_ADDRESS
/usr/bin/python3 "$here/sni_watcher.py" watch >"$work/watcher.log" 2>&1 &
pids+=($!)
wait_until 10 grep -q watching "$work/watcher.log" || fail "the watcher did not start"

cli() { "$build/bin/quillmap-cli" --demo "$@"; }
profile_is() { [ "$(cli profile)" = "active profile: $1" ]; }
in_tree() { swaymsg -t get_tree | grep -q "\"app_id\": \"$1\""; }
cli profile 1 >/dev/null
cli auto-switch add qm-alpha 2 >/dev/null
cli auto-switch add qm-beta 3 >/dev/null

for app in qm-alpha qm-beta; do
    "$build/bin/quillmap_appid_window" "$app" >"$work/$app.log" 2>&1 &
    pids+=($!)
    wait_until 20 in_tree "$app" || fail "the $app window did not appear"
done

"$build/bin/quillmap" --demo --start >"$work/quillmap.log" 2>&1 &
quillmap_pid=$!
pids+=("$quillmap_pid")
wait_until 30 grep -q '^registered' "$work/watcher.log" || fail "the tray item did not register"

focus() { swaymsg "[app_id=\"$1\"] focus" >/dev/null; }
focus qm-alpha
wait_until 20 profile_is 2 || fail "qm-alpha in front did not switch to profile 2"
focus qm-beta
wait_until 10 profile_is 3 || fail "qm-beta in front did not switch to profile 3"
focus qm-alpha
wait_until 10 profile_is 2 || fail "qm-alpha in front again did not switch back to profile 2"
echo "sway: ok: each window in front switches the emulated keyboard's profile"
# --kill with no copy running would start one: only while ours is still there.
! kill -0 "$quillmap_pid" 2>/dev/null || "$build/bin/quillmap" --kill >/dev/null 2>&1 || true
