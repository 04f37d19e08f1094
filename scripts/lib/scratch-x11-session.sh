# Sourced by the scripts that run the program on a throw-away X server
# (scripts/lib/run-on-xvfb.sh or xvfb-run): the program's data, settings and
# runtime files go to a private temporary folder, the session reads as plain
# X11 whatever desktop the caller is in, and at exit every process listed in
# pids is ended and the folder goes.
#   scratch_x11_session NAME   sets tmp and pids
scratch_x11_session() {
    tmp="$(mktemp -d "/tmp/$1-XXXXXX")"
    pids=()
    trap scratch_x11_session_end EXIT
    export XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/run"
    mkdir -m 700 -p "$XDG_RUNTIME_DIR"
    unset SWAYSOCK I3SOCK XDG_CURRENT_DESKTOP WAYLAND_DISPLAY
    export XDG_SESSION_TYPE=x11
}

scratch_x11_session_end() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
