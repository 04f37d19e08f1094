#!/usr/bin/env bash
# Builds the Debian package of quillmap into build-deb/ (or $QUILLMAP_DEB_BUILD_DIR):
# an optimised build (stripped when packed) without tests and benchmarks,
# installed under /usr by CPack.
# Prints the path of the .deb; install it with
#   sudo apt install ./build-deb/quillmap_<version>_<arch>.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILLMAP_DEB_BUILD_DIR:-$root/build-deb}"
# dpkg-dev's dpkg-shlibdeps works out the package's library dependencies.
"$root/scripts/install-deps.sh" deb
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILLMAP_BUILD_TESTS=OFF -DQUILLMAP_BUILD_BENCH=OFF -DQUILLMAP_BUILD_GUI=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/quillmap_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/quillmap_*.deb
