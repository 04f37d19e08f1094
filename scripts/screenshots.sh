#!/usr/bin/env bash
# Takes the README's screenshots (docs/screenshots/*.png) of the real windows
# on the emulated keyboard, offscreen: builds quillmap_screenshots and the
# run-time data if needed, then runs it. Needs no display.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILLMAP_BUILD_DIR:-$root/build}"
out="${1:-$root/docs/screenshots}"
if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target quillmap_screenshots -j "$(nproc)" >/dev/null
QT_QPA_PLATFORM=offscreen "$build/bin/quillmap_screenshots" "$out"
