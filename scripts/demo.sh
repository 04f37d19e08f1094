#!/usr/bin/env bash
# Installs what is missing, builds, and starts quillmap on the emulated keyboard.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build="${QUILLMAP_BUILD_DIR:-$root/build}"
exec "$build/bin/quillmap-cli" --demo info "$@"
