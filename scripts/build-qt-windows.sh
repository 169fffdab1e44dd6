#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Qt 6 (qtbase: Core, Gui, Widgets, Test, the windows and offscreen platform plugins
# and the windowsvista style) for 64-bit Windows with Debian's MinGW-w64, from Debian's own
# qt6-base source, the version of the host's Qt, whose moc/rcc/uic serve as host tools.
#
# The result goes to a cache folder outside the checkout, named after the Qt version and a
# short hash of the configure options, and is reused when present: a stamp file written last
# marks it complete. Prints the folder (the Qt prefix) as its last line on standard output;
# everything else goes to standard error and to build.log in the cache folder.
#
#   TALVEX_QT_CACHE  where the prefixes live (default /var/cache/talvex)
#   TALVEX_QT_JOBS   parallel compile jobs (default 2)
# Run as root on Debian 12.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

qt_version=6.4.2
debian_version=6.4.2+dfsg-10
orig_tarball=qt6-base_6.4.2+dfsg.orig.tar.xz
orig_sha256=4f14b89a9463a540fd84a6718b8519a2297119b454ef547721015a9e9019ae9e
cache=${TALVEX_QT_CACHE:-/var/cache/talvex}
jobs=${TALVEX_QT_JOBS:-2}

say() { echo "build-qt-windows: $*" >&2; }

# The toolchain Qt is built with. Its text is part of the cache key.
toolchain_text='set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)'

# Shared, Release, everything the window program does not use switched off, every
# third-party library from Qt's own source tree. OpenGL goes through INPUT_opengl (with dynamic
# GL off): FEATURE_opengl alone leaves dynamic GL on. Debian's source has no Wacom tablet
# header (wintab.h), hence no tablet events. Direct2D is on: Qt Gui builds its DirectWrite
# font database only with it, and the windows platform plugin links against that database.
options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_sql=OFF
  -DFEATURE_network=OFF
  -DFEATURE_dbus=OFF
  -DINPUT_opengl=no
  -DFEATURE_opengl=OFF
  -DFEATURE_dynamicgl=OFF
  -DFEATURE_vulkan=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF
  -DFEATURE_icu=OFF
  -DFEATURE_zstd=OFF
  -DFEATURE_tabletevent=OFF
  -DFEATURE_direct2d=ON
  -DFEATURE_system_zlib=OFF
  -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_freetype=OFF
  -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_png=OFF
  -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_doubleconversion=OFF
  -DFEATURE_system_libb2=OFF
)
key=$(printf '%s\n' "$debian_version" "$toolchain_text" "${options[@]}" | sha256sum | cut -c1-12)
prefix=$cache/qt-$qt_version-mingw-$key
stamp=$prefix/.talvex-complete

work=$cache/work-$key
src=$work/qtbase-src

# What a package that ships this Qt must carry beside it: Qt's licence texts (LGPL-3 and the
# GPL-3 it builds on), the notices of the third-party code built into it, the Debian source
# description (.dsc, with the checksums of every piece of the source) and how to rebuild it.
write_notices() {
  local notices=$prefix/share/talvex-qt
  rm -rf "$notices"
  mkdir -p "$notices/3rdparty"
  cp "$src/LICENSES/LGPL-3.0-only.txt" "$src/LICENSES/GPL-3.0-only.txt" "$notices/"
  cp "$work/fetch/qt6-base_${debian_version}.dsc" "$notices/"
  local dir name
  for dir in "$src"/src/3rdparty/*/; do
    name=$(basename "$dir")
    case $name in android | wasm | xcb | dbus-ifaces | gradle | VulkanMemoryAllocator) continue ;; esac
    mkdir -p "$notices/3rdparty/$name"
    find "$dir" -maxdepth 1 -type f \( -name 'qt_attribution.json' -o -iname '*LICENSE*' \
      -o -iname 'COPYING*' -o -iname 'NOTICE*' \) -exec cp {} "$notices/3rdparty/$name/" \;
  done
  {
    echo "Qt $qt_version (qtbase: Qt Core, Qt Gui, Qt Widgets, the windows platform plugin and the"
    echo "windowsvista style) for 64-bit Windows, used by Talvex Calculator under the GNU Lesser"
    echo "General Public License version 3 (LGPL-3.0-only.txt, which builds on GPL-3.0-only.txt)."
    echo "The third-party code built into Qt is listed, with its licence, in 3rdparty/."
    echo
    echo "The exact source: Debian's source package qt6-base $debian_version, described with the"
    echo "checksums of all its files in qt6-base_${debian_version}.dsc beside this file:"
    echo "  $orig_tarball  sha256 $orig_sha256"
    echo "It can be had with \`apt-get source qt6-base=$debian_version\` (Debian 12 with a deb-src"
    echo "entry) or from https://snapshot.debian.org/package/qt6-base/${debian_version//+/%2B}/ and is"
    echo "unpacked, with Debian's patches applied, by \`dpkg-source -x qt6-base_${debian_version}.dsc\`."
    echo
    echo "How it was built: Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix"
    echo "$(dpkg-query -W -f '${Version}' g++-mingw-w64-x86-64-posix)) with this toolchain file:"
    printf '%s\n' "$toolchain_text" | sed 's/^/    /'
    echo "and this configuration (host tools from Debian's own Qt $qt_version):"
    echo "    cmake -S qtbase-src -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE=toolchain.cmake \\"
    printf '      %s \\\n' "${options[@]}"
    echo "      -DCMAKE_INSTALL_PREFIX=PREFIX"
    echo "    cmake --build build && cmake --install build"
    echo "Talvex Calculator's scripts/build-qt-windows.sh does all of this. To use a Qt of your own"
    echo "(changed or not) with talvex.exe, replace Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll and the"
    echo "plugins beside it with the ones you built."
  } >"$notices/SOURCE.txt"
}

if [ -f "$stamp" ]; then
  [ -f "$prefix/share/talvex-qt/SOURCE.txt" ] || write_notices
  say "reusing $prefix"
  echo "$prefix"
  exit 0
fi

bash "$root/scripts/install-deps.sh" --build --qt-windows

# apt-get source needs a deb-src entry: add one for the archive the deb entries come from.
# shellcheck disable=SC2016  # $(...) in the formats are apt's fields, not the shell's
if ! grep -q '^Sources$' <<<"$(apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null)"; then
  uri=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Created-By: Packages' |
    awk '$2 == "bookworm" { print $1; exit }')
  [ -n "$uri" ] || uri=http://deb.debian.org/debian/
  say "adding a deb-src entry for $uri"
  cat >/etc/apt/sources.list.d/talvex-deb-src.sources <<EOF
Types: deb-src
URIs: $uri
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  apt-get update >&2
fi

mkdir -p "$cache" "$work"
log=$work/build.log
: >"$log"
exec 3>&2
exec 2> >(tee -a "$log" >&3)
say "building Qt $qt_version for Windows into $prefix (log: $log)"
started=$(date +%s)

# The source: dpkg-source checks the .dsc's checksums while unpacking; the orig tarball's
# hash is pinned here as well.
cd "$work"
if [ ! -d "$src" ]; then
  rm -rf "$work/fetch"
  mkdir -p "$work/fetch"
  (cd "$work/fetch" &&
    apt-get source -o APT::Sandbox::User=root --download-only "qt6-base=$debian_version" >&2)
  actual=$(sha256sum "$work/fetch/$orig_tarball" | cut -d' ' -f1)
  if [ "$actual" != "$orig_sha256" ]; then
    say "checksum mismatch for $orig_tarball: $actual, expected $orig_sha256"
    exit 1
  fi
  (cd "$work/fetch" && dpkg-source -x "qt6-base_${debian_version}.dsc" unpacked >&2)
  mv "$work/fetch/unpacked" "$src"
fi

printf '%s\n' "$toolchain_text" >"$work/toolchain.cmake"
# A build folder left by an interrupted run is carried on from where it stopped.
rm -rf "$prefix"
cmake -S "$src" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" -DCMAKE_INSTALL_PREFIX="$prefix" \
  "${options[@]}" >&2
cmake --build "$work/build" --parallel "$jobs" >&2
cmake --install "$work/build" >&2
write_notices
cp "$log" "$prefix/build.log"
echo "built in $(($(date +%s) - started)) s" | tee -a "$prefix/build.log" >&2
date -u +%FT%TZ >"$stamp"
echo "$prefix"
