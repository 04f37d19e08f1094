#!/usr/bin/env bash
# The real quillmap in real desktop surroundings: a tray that comes late on
# an X server; a headless Wayland compositor with a D-Bus tray; automatic
# profile switching under a headless sway. Needs the build of scripts/test.sh (or QUILLMAP_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILLMAP_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
bash "$root/tests/session/late-tray.sh" "$build/bin/quillmap"
bash "$root/tests/session/wayland.sh" "$build/bin/quillmap"
bash "$root/tests/session/sway.sh" "$build"
