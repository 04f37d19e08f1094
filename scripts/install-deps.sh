#!/usr/bin/env bash
# Installs the Debian 12 packages quillmap needs to build and test, skipping
# those already present. Runs apt-get only when something is missing.
# `install-deps.sh fuzz` also installs clang and its libFuzzer runtime;
# `deb` what packing the Debian package needs, `package-checks` that and the
# validators scripts/check-package.sh runs.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev libudev-dev
  clang-format fonts-dejavu-core
  nlohmann-json3-dev python3-jsonschema
  xvfb xauth trayer x11-utils
  weston qt6-wayland dbus python3-dbus python3-gi
  libxcb1-dev libxcb-ewmh-dev libxcb-xkb-dev openbox xdotool dbus-daemon
  sway
)
for extra in "$@"; do
  case "$extra" in
    fuzz) packages+=(clang-14 libclang-rt-14-dev) ;;
    deb) packages+=(dpkg-dev) ;;
    package-checks) packages+=(dpkg-dev lintian desktop-file-utils appstream) ;;
    *) echo "install-deps.sh: unknown group '$extra'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
