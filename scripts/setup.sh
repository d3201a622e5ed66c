#!/usr/bin/env bash
# Installs the Debian packages the client, its tests and its tools need.
# Safe to run again: only what is missing gets installed.
set -euo pipefail
packages=(
  build-essential cmake pkg-config git
  libtinyxml-dev libgtk-3-dev libwebkit2gtk-4.1-dev libpng-dev libcairo2-dev libpango1.0-dev
  libsoup-3.0-dev glib-networking gsettings-desktop-schemas libsodium-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool imagemagick dbus-x11 dbus-daemon libglib2.0-bin minisign curl openssl
  openbox xfwm4 xcompmgr weston xwayland
  clang libclang-rt-14-dev
  fonts-dejavu-core fonts-dejavu-extra fonts-urw-base35
  openbox locales
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi
