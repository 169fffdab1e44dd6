#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that building and testing Talvex Calculator need, when missing:
# those named as arguments; with --ci, the build's own and all that CI uses (.ci/run); with no
# argument, the build's own. Run as root on Debian 12. The project's package lists are here
# and nowhere else.
# --list with --ci prints CI's packages, one a line, and installs nothing.
set -euo pipefail
build=(cmake ninja-build g++ libgtest-dev qt6-base-dev locales xvfb xauth
  fonts-liberation2)
# The report's page in a browser and its script's check (scripts/test.sh).
browser=(chromium fonts-dejavu-core nodejs)
# The user guide's recipes for reading the table, run as printed (scripts/test.sh).
readers=(python3-pandas r-base-core)
# CI's further steps: GoogleTest's sources for the Windows and libc++ builds, clang for fuzzing
# and with libc++ (macOS's library) for a build of its own, MinGW-w64 and Wine for the Windows
# tests, NSIS and the icon tools for its packages and macOS's icon, and the Debian package's
# checks.
ci=(googletest clang libclang-rt-14-dev libc++-14-dev libc++abi-14-dev
  g++-mingw-w64-x86-64-posix wine64
  nsis imagemagick librsvg2-bin icnsutils unzip
  dpkg-dev lintian desktop-file-utils appstream man-db groff-base python3 git x11-utils)
if [ "$#" -eq 2 ] && [ "$1" = "--ci" ] && [ "$2" = "--list" ]; then
  printf '%s\n' "${build[@]}" "${browser[@]}" "${readers[@]}" "${ci[@]}"
  exit 0
elif [ "$#" -eq 1 ] && [ "$1" = "--ci" ]; then
  packages=("${build[@]}" "${browser[@]}" "${readers[@]}" "${ci[@]}")
elif [ "$#" -eq 1 ] && [ "$1" = "--browser" ]; then
  packages=("${browser[@]}")
elif [ "$#" -eq 1 ] && [ "$1" = "--readers" ]; then
  packages=("${readers[@]}")
elif [ "$#" -gt 0 ]; then
  packages=("$@")
else
  packages=("${build[@]}")
fi
missing=()
for package in "${packages[@]}"; do
  grep -q 'install ok installed' <<<"$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" ||
    missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
# A locale with a decimal comma: the tests check that numbers never follow the locale.
if { [ "$#" -eq 0 ] || [ "$1" = "--ci" ]; } && ! grep -qix 'de_DE.utf8' <<<"$(locale -a 2>/dev/null)"; then
  localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
