#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when they are all present.
# desktop-file-utils and appstream hold the validators the install test runs; dpkg-dev (dpkg-shlibdeps)
# and file are what cpack -G DEB needs to find the package's dependencies; lintian is Debian's checker
# that the package test runs on the package. wl-clipboard and qt6-wayland are what the program uses on
# Wayland; mutter, foot, dbus and xclip are the desktop the clipboard tests run the program on.
set -euo pipefail
packages=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libssl-dev
    libcsv-dev
    fp-utils libchm-dev
    xvfb xauth
    clang libclang-rt-14-dev
    libbenchmark-dev
    desktop-file-utils appstream
    dpkg-dev file lintian
    ccache
    libzxcvbn-dev
    libsodium-dev
    wl-clipboard qt6-wayland
    mutter foot dbus xclip
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
