#!/usr/bin/env bash
# Installs what the build and the tests need on a fresh Debian 12 machine
# (as root). Does nothing when everything is already there.
# With --peers it installs instead what the side-by-side benchmark scripts in
# bench/peers/ run (never needed by the build or the tests).
set -euo pipefail
PKGS=(cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
      qt6-base-dev libqt6opengl6-dev libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
      libtiff-dev libtbb-dev xvfb xauth xdotool x11-utils googletest libgtest-dev libbenchmark-dev locales python3)
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
if [ "${1:-}" = "--peers" ]; then
  PKGS=(python3-vtk9 python3-skimage python3-numpy python3-scipy xvfb xauth)
fi
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The file-format tests run a second time under a locale with a decimal
# comma, as a German user's viewer does.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "Generating the de_DE.UTF-8 locale"
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
