#!/usr/bin/env bash
# Idle cost of the device threads with the keyboard present, measured over 30 s
# (or $1 seconds) of CPU time (getrusage) inside bench_link.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${QUILLMAP_BUILD_DIR:-$root/build}"
seconds="${1:-30}"
QUILLMAP_IDLE_SECONDS="$seconds" "$build/bench/bench_link" \
    --benchmark_filter=BM_IdleCostKeyboardPresent
