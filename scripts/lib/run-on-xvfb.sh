#!/usr/bin/env bash
# Runs a command on a throw-away X server of its own, as xvfb-run does, for
# the tests that need a real X11 display.
#
# Why not xvfb-run -a: it guesses a free display number from the lock files
# in /tmp and retries when the guess loses, and it throws the server's own
# output away, so a run that finds its display unusable says nothing of why.
# Here Xvfb picks the number itself (-displayfd) and tells it once it is ready
# for clients, its output is kept, and it is shown whenever the server fails
# to start or is gone by the time the command ends.
#
# Only holders of the cookie written here may connect: the one authority entry
# is a wildcard, because the display number is known only after the server
# has read the file.
#
#   scripts/lib/run-on-xvfb.sh WIDTHxHEIGHTxDEPTH COMMAND [ARG...]
set -euo pipefail
if [ $# -lt 2 ]; then
    echo "usage: run-on-xvfb.sh WIDTHxHEIGHTxDEPTH COMMAND [ARG...]" >&2
    exit 2
fi
screen="$1"
shift
for tool in Xvfb xauth mcookie; do
    command -v "$tool" >/dev/null || { echo "run-on-xvfb: $tool is missing (Debian packages xvfb xauth)" >&2; exit 3; }
done

dir="$(mktemp -d "${TMPDIR:-/tmp}/quillmap-xvfb-XXXXXX")"
server=""
end_server() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$dir"
}
trap end_server EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

show_server_log() {
    echo "--- Xvfb's output:" >&2
    cat "$dir/log" >&2 || true
}

# Family 0xffff (any address), no display number, MIT-MAGIC-COOKIE-1.
touch "$dir/auth"
echo "ffff 0000  0000  0012 4d49542d4d414749432d434f4f4b49452d31 0010 $(mcookie)" |
    XAUTHORITY="$dir/auth" xauth -q nmerge -

: >"$dir/display"  # there before the server's shell opens it
Xvfb -displayfd 3 -auth "$dir/auth" -nolisten tcp -screen 0 "$screen" \
    3>"$dir/display" >"$dir/log" 2>&1 &
server=$!

# The number comes with its newline once the server accepts clients.
for _ in $(seq 600); do
    [ "$(wc -l <"$dir/display")" -ge 1 ] && break
    if ! kill -0 "$server" 2>/dev/null; then
        wait "$server" 2>/dev/null || true
        server=""
        echo "run-on-xvfb: Xvfb did not start" >&2
        show_server_log
        exit 1
    fi
    sleep 0.05
done
display="$(head -1 "$dir/display")"
if ! [[ "$display" =~ ^[0-9]+$ ]]; then
    echo "run-on-xvfb: Xvfb named no display within 30 s" >&2
    show_server_log
    exit 1
fi

status=0
DISPLAY=":$display" XAUTHORITY="$dir/auth" "$@" || status=$?
if ! kill -0 "$server" 2>/dev/null; then
    echo "run-on-xvfb: the X server :$display was gone when the command ended" >&2
    show_server_log
    [ "$status" -ne 0 ] || status=1
fi
exit "$status"
