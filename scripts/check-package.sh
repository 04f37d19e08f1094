#!/usr/bin/env bash
# Packs the tree that scripts/build.sh (or scripts/test.sh) built into the
# Debian package, as scripts/build-deb.sh does, and runs the checks a
# distribution runs on it:
#   lintian                 the package (no errors, no warnings)
#   desktop-file-validate   the menu entry the package ships
#   appstreamcli validate   the software-centre data the package ships
# The build folder is build/ or $QUILLMAP_BUILD_DIR. CI packs what its test
# phase has just built, so nothing is compiled again (cpack would only bring a
# stale build up to date). Exits non-zero when a check finds something.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILLMAP_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh" package-checks
if [ ! -f "$build/CPackConfig.cmake" ]; then
    echo "check-package.sh: no configured build in $build; run scripts/build.sh first" >&2
    exit 2
fi
rm -f "$build"/quillmap_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/quillmap_*.deb)"
echo "package: $deb"

unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"

failed=0
run() {
    echo "== $*"
    if ! "$@"; then
        failed=1
    fi
}
# Info tags are shown but only errors and warnings fail the check.
run lintian --info --fail-on error,warning "$deb"
run desktop-file-validate "$unpacked"/usr/share/applications/*.desktop
# --no-net: the screenshots are addresses on the project's main branch, which
# neither CI nor an unpublished branch can be expected to reach.
run appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml
exit "$failed"
