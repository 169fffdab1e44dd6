#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that building and testing Talvex Calculator need, when missing.
# Run as root on Debian 12. The project's package lists are here and nowhere else: every
# script names the groups it needs.
#
#     bash scripts/install-deps.sh [--list] [GROUP ...]
#
# GROUP is one of the options below; several may be given. Without any, --build. --ci is every
# group (all that CI uses, .ci/run). --list prints the groups' packages, one a line, and installs
# nothing.
# shellcheck disable=SC2034  # each group is read by its name, below
set -euo pipefail
# --build: building and testing on Linux (scripts/run.sh, scripts/test.sh).
# fonts-liberation2: the fonts of the window's designed layout (Arial, Helvetica), for its tests.
# libboost-dev: Boost.Math's distributions, for the agreement's confidence intervals.
# at-spi2-core, python3-pyatspi, dbus-x11: the accessibility bus on which a test drives the window
# as a screen reader does (tests/ui/window_accessibility_test.py).
build=(cmake ninja-build g++ libgtest-dev libboost-dev qt6-base-dev locales xvfb xauth
  fonts-liberation2 at-spi2-core python3-pyatspi dbus-x11)
# --browser: the report's page in a browser and its script's check (scripts/test.sh).
browser=(chromium fonts-dejavu-core nodejs)
# --readers: the user guide's recipes for reading the table and the codebook (R's with
# jsonlite), run as printed (scripts/test.sh), and R's psych package, which the agreement tests
# run as their independent check.
readers=(python3-pandas r-base-core r-cran-jsonlite r-cran-psych)
# --deb: the Debian package (dpkg-shlibdeps fills in its dependencies).
deb=(dpkg-dev)
# --package-check: the Debian package's checks (scripts/package-check.sh).
package_check=(lintian desktop-file-utils appstream man-db groff-base python3 git x11-utils)
# --windows: the Windows build with MinGW-w64 (GoogleTest from its sources), its tests under
# Wine, its installer and ZIP (scripts/windows-test.sh).
windows=(g++-mingw-w64-x86-64-posix wine64 googletest nsis imagemagick librsvg2-bin unzip)
# --qt-windows: Qt for Windows built from Debian's source (scripts/build-qt-windows.sh).
qt_windows=(g++-mingw-w64-x86-64-posix perl dpkg-dev xz-utils qt6-base-dev-tools)
# --windows-window: the window program for Windows under Wine on Xvfb, driven with xdotool
# (scripts/windows-package-test.sh, with --windows and --qt-windows).
windows_window=(xdotool xclip fonts-liberation fonts-wine)
# --fuzz: clang's libFuzzer (fuzz/run.sh).
fuzz=(clang libclang-rt-14-dev)
# --libcxx: clang with libc++ (macOS's library), GoogleTest built from its sources against it,
# and the macOS icon's tools (.ci/run).
libcxx=(clang libc++-14-dev libc++abi-14-dev googletest librsvg2-bin icnsutils)
# --lint: the shell scripts' check, and clang-tidy over the C++ of src/ (.ci/run, .clang-tidy).
lint=(shellcheck clang-tidy)
all=(build browser readers deb package-check windows qt-windows windows-window fuzz libcxx lint)

list=0
groups=()
for arg in "$@"; do
  case $arg in
    --list) list=1 ;;
    --ci) groups+=("${all[@]}") ;;
    --*)
      group=${arg#--}
      [[ " ${all[*]} " == *" $group "* ]] || {
        echo "install-deps.sh: no group $arg; the groups: ${all[*]/#/--} --ci" >&2
        exit 2
      }
      groups+=("$group")
      ;;
    *)
      echo "install-deps.sh: $arg: name a group (--build, --windows, ...), not a package" >&2
      exit 2
      ;;
  esac
done
[ "${#groups[@]}" -gt 0 ] || groups=(build)
packages=()
for group in "${groups[@]}"; do
  members="${group//-/_}[@]"
  packages+=("${!members}")
done
# A package that two groups need is installed once.
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | awk '!seen[$0]++')

if [ "$list" -eq 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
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
if [[ " ${groups[*]} " == *" build "* ]] &&
  ! grep -qix 'de_DE.utf8' <<<"$(locale -a 2>/dev/null)"; then
  localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
