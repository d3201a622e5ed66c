#!/usr/bin/env bash
# Installs the programs bench/peers.sh compares the client with (Debian
# packages): the surf browser, Chromium and gnuplot for the plot, openbox (the
# window manager of the wake-up runs), xprop, the accessibility bus that
# startup.py starts in every session (at-spi2-core) and strace for
# startup-timeline.py. The WebKitGTK
# MiniBrowser comes with the engine the client already uses.
set -euo pipefail
packages=(surf chromium gnuplot-nox xvfb dbus python3 openbox x11-utils libjs-three at-spi2-core libglib2.0-bin strace)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
