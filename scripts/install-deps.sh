#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that building and testing Talvex Calculator need, when missing:
# those named as arguments, or else the build's own. Run as root on Debian 12.
set -euo pipefail
if [ "$#" -gt 0 ]; then
  packages=("$@")
else
  packages=(cmake ninja-build g++ libgtest-dev qt6-base-dev locales xvfb xauth)
fi
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
# A locale with a decimal comma: the tests check that numbers never follow the locale.
if [ "$#" -eq 0 ] && ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
