# Sourced by the desktop-session scripts. A private work folder for the logs
# and per-user folders (kept when KEEP_WORK is set), every background process
# listed in pids ended at exit, fail() that shows the tail of each log, and
# wait_until for things that appear in their own time.
#   session_begin NAME   sets session_name, work and pids
session_begin() {
    session_name=$1
    work="$(mktemp -d "/tmp/quillmap-$1-XXXXXX")"
    chmod 700 "$work"
    pids=()
    trap session_end EXIT
    [ -z "${KEEP_WORK:-}" ] || echo "$session_name: logs in $work"
}

session_end() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}

# The lines weston and Qt's wayland client start with "[" are timestamps and
# protocol chatter; the rest says what went wrong.
fail() {
    echo "$session_name: FAIL: $*" >&2
    for f in "$work"/*.log; do
        [ -e "$f" ] || continue
        echo "--- $f" >&2
        grep -v '^\[' "$f" | tail -15 >&2
    done
    exit 1
}

# Waits (at most $1 seconds) until the command in the other arguments succeeds.
wait_until() {
    local limit=$1
    shift
    local deadline=$((SECONDS + limit))
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
}
