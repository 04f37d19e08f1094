#!/usr/bin/env bash
# Installs what is missing, builds, and starts quillmap on the emulated keyboard:
# the window opens by itself once the emulated keyboard has arrived.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build="${QUILLMAP_BUILD_DIR:-$root/build}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display here: showing the emulated keyboard with quillmap-cli instead." >&2
  echo "(On a desktop this command opens the quillmap window.)" >&2
  exec "$build/bin/quillmap-cli" --demo info
fi
exec "$build/bin/quillmap" --demo "$@"
