#!/usr/bin/env bash
# Automatic profile switching on a real X server: Xvfb with the openbox window
# manager, two xmessage windows of distinct WM_CLASS, rules for both, and the
# switching service on the demo keyboard. xdotool brings each window to the
# front; quillmap-cli reads the demo keyboard's active profile.
#   scripts/test-autoswitch-x11.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-${QUILLMAP_BUILD_DIR:-$root/build}}" && pwd)"

if [ "${QUILLMAP_INSIDE_XVFB:-}" != 1 ]; then
    for tool in Xvfb xauth openbox xdotool xmessage xprop trayer; do
        command -v "$tool" >/dev/null || { echo "test-autoswitch-x11: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
    done
    exec env QUILLMAP_INSIDE_XVFB=1 "$root/scripts/lib/run-on-xvfb.sh" 640x480x24 "$0" "$build"
fi

. "$root/scripts/lib/scratch-x11-session.sh"
scratch_x11_session quillmap-x11
# The program's windows on this X server, whatever the test run set.
export QT_QPA_PLATFORM=xcb
cli() { "$build/bin/quillmap-cli" --demo "$@"; }
fail() {
    echo "FAIL: $*" >&2
    echo "--- service log:" >&2; cat "$tmp/log" >&2 || true
    if [ -f "$tmp/gui.log" ]; then echo "--- program log:" >&2; cat "$tmp/gui.log" >&2; fi
    exit 1
}

# Waits, at most ten seconds, until the command succeeds.
await() {
    local what="$1"; shift
    for _ in $(seq 200); do
        if "$@" >/dev/null 2>&1; then return 0; fi
        sleep 0.05
    done
    fail "timed out waiting for $what"
}
switches() { grep -c '^switch:' "$tmp/log" || true; }
profileIs() { [ "$(cli profile)" = "active profile: $1" ]; }

cli profile 1 >/dev/null
cli auto-switch add alpha 2 >/dev/null
cli auto-switch add beta 3 >/dev/null

openbox --sm-disable & wm=$!
pids+=($wm)
# Waits, at most ten seconds, for the window manager; one that ends at once
# says whether the display was at fault.
wmUp() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
for _ in $(seq 200); do
    wmUp && break
    if ! kill -0 "$wm" 2>/dev/null; then
        xprop -root >/dev/null 2>&1 || fail "openbox ended: the display $DISPLAY does not answer"
        fail "openbox ended on a display that answers"
    fi
    sleep 0.05
done
wmUp || fail "timed out waiting for the window manager"
xmessage -name alpha -geometry +10+10 "alpha" & pids+=($!)
xmessage -name beta -geometry +200+200 "beta" & pids+=($!)
alpha="$(timeout 20 xdotool search --sync --classname '^alpha$' | head -1)"
beta="$(timeout 20 xdotool search --sync --classname '^beta$' | head -1)"
[ -n "$alpha" ] && [ -n "$beta" ] || fail "the xmessage windows did not appear"

"$build/bin/quillmap_autoswitch_probe" --pause-file "$tmp/pause" >"$tmp/log" 2>&1 & probe=$!
pids+=($probe)
await "the service" grep -q '^backend: X11$' "$tmp/log"
start=$(switches)

xdotool windowactivate --sync "$alpha"
await "a switch to profile 2" profileIs 2
xdotool windowactivate --sync "$beta"
await "a switch to profile 3" profileIs 3
[ "$(switches)" = $((start + 2)) ] || fail "expected two switches"
echo "ok: each window in front switches the keyboard"

# Three focus changes in a row (one xdotool run, well within 100 ms): one switch.
before=$(switches)
xdotool windowactivate "$alpha" windowactivate "$beta" windowactivate "$alpha"
await "the switch after the burst" profileIs 2
[ "$(switches)" = $((before + 1)) ] || fail "a burst of focus changes made $(( $(switches) - before )) switches"
echo "ok: a burst of focus changes makes one switch"

# While the program cannot switch (a dialog of its own open), a focus waits;
# when the pause ends, the window then in front decides.
touch "$tmp/pause"; kill -USR1 "$probe"
xdotool windowactivate --sync "$beta"
await "the decision held back" grep -q '^held$' "$tmp/log"
profileIs 2 || fail "switched while paused"
rm "$tmp/pause"; kill -USR1 "$probe"
await "the switch after the pause" profileIs 3
echo "ok: paused while the program cannot switch; the window in front decides after"

# Switched off, the service lets go of the display; switched on again, the
# window in front then decides.
cli auto-switch off >/dev/null
await "the service to take the change" grep -q '^settings: off, not watching$' "$tmp/log"
before=$(switches)
xdotool windowactivate --sync "$alpha"
profileIs 3 || fail "switched while off"
cli auto-switch on >/dev/null
await "the switch once on again" profileIs 2
[ "$(switches)" = $((before + 1)) ] || fail "expected one switch after switching on"
echo "ok: off lets the desktop go; on again, the window in front decides"

# The tray program itself: its controller switches as the profile buttons do.
kill "$probe"; wait "$probe" 2>/dev/null || true
cli profile 1 >/dev/null
# A tray, so that the program has no reason to say anything in a message box.
trayer --SetDockType false --SetPartialStrut false --expand false --widthtype request \
    --edge bottom 2>/dev/null & pids+=($!)
"$build/bin/quillmap" --demo --open >"$tmp/gui.log" 2>&1 & gui=$!
pids+=($gui)
# Its window is ours and switches nothing.
# Only the main window: --all, or xdotool takes any window of the process, such
# as the tray icon or a tooltip under the pointer that may be gone a moment
# later. Searched again until found: a window that goes while xdotool walks
# the tree ends that search with BadWindow (Qt makes and drops windows as it
# starts).
window=""
for _ in $(seq 200); do
    window="$(xdotool search --all --onlyvisible --pid "$gui" --name 'M88-RGB' 2>/dev/null | head -1 || true)"
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "the program's window did not appear"
xdotool windowactivate --sync "$window"
xdotool windowactivate --sync "$alpha"
await "the program to switch to profile 2" profileIs 2
xdotool windowactivate --sync "$beta"
await "the program to switch to profile 3" profileIs 3
echo "ok: the tray program switches the keyboard by the window in front"
