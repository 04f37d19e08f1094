#!/usr/bin/env bash
# Idle cost of the device layer: wake-ups per second of every thread and their
# CPU share, over 60 s (or $1 seconds) per scenario (emulated keyboard present,
# emulated bus without keyboard, this machine's hidraw bus), inside bench_link.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${QUILLMAP_BUILD_DIR:-$root/build}"
seconds="${1:-60}"
QUILLMAP_IDLE_SECONDS="$seconds" "$build/bench/bench_link" \
    --benchmark_filter=BM_DeviceIdle
