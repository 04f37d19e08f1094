#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/check-format.sh"
# Benchmarks are not tests: leave them out of this build to keep it short.
"$root/scripts/build.sh" -DQUILLMAP_BUILD_BENCH=OFF
build="${QUILLMAP_BUILD_DIR:-$root/build}"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
