#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package and checks it with the tools Debian and the desktops use to accept
# software, then installs it, runs it and removes it again. Run as root on Debian 12, from any
# folder; it stops at the first failure.
#
#   1. every file of the project names its licence (scripts/spdx-check.py);
#   2. the package, built with Debian's own hardening flags (dpkg-buildflags);
#   3. its control fields; its version against packaging/changelog and the metainfo file; the
#      copyright file's licence text against LICENSE;
#   4. lintian: no error and no warning (what is meant so is in packaging/lintian-overrides);
#   5. desktop-file-validate on the desktop entry, appstreamcli validate --no-net on the
#      metainfo file, the icons' sizes;
#   6. the manual pages: no warning from man --warnings or groff -ww, a whatis line for lexgrog;
#   7. apt-get install of the package, talvex-cli over the examples, the window under Xvfb;
#   8. apt-get remove and purge: every file the package listed is gone, and nothing new is
#      left under /usr, /etc or /opt.
#
# The package talvex must not be installed already. The build goes to build-deb/.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/common.sh
. scripts/common.sh

step() { echo "== $*"; }

if [ "$(id -u)" -ne 0 ]; then
  fail "run as root: the check installs and removes the package"
fi
if grep -q 'ok installed' <<<"$(dpkg-query -W -f='${Status}' talvex 2>/dev/null)"; then
  fail "the package talvex is installed already; remove it first (apt-get remove talvex)"
fi

bash scripts/install-deps.sh --build --deb --package-check

step "every file names its licence"
python3 scripts/spdx-check.py

step "the Debian package"
build="build-deb"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVEX_WITH_TESTS=OFF \
  -DTALVEX_WERROR="${TALVEX_WERROR:-OFF}" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake --build "$build"
rm -f "$build"/talvex_*.deb
(cd "$build" && cpack -G DEB)
debs=("$build"/talvex_*.deb)
if [ "${#debs[@]}" -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  fail "cpack made no single talvex_*.deb"
fi
deb=$(realpath "${debs[0]}")
echo "$deb"

work=$(mktemp -d /tmp/talvex-package-check.XXXXXX)
installed=0
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
  fi
  if [ "$installed" -eq 1 ]; then
    dpkg --purge talvex >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

step "control fields, versions, licence text"
field() { dpkg-deb -f "$deb" "$1"; }
field Maintainer | grep -Eq '^[^<>]+ <[^<>@ ]+@[^<>@ ]+\.[a-z]+>$' ||
  fail "Maintainer is not a name with an address: $(field Maintainer)"
[ "$(field Section)" = science ] || fail "Section is $(field Section), not science"
[ "$(field Priority)" = optional ] || fail "Priority is $(field Priority), not optional"
# dpkg-shlibdeps fills in the libraries' packages; without it Depends would be empty.
for needed in libc6 libstdc++6 libqt6widgets6; do
  grep -qxF "$needed" <<<"$(field Depends | sed 's/[,|]/\n/g' | sed 's/^ *//; s/ .*//')" ||
    fail "Depends lacks $needed: $(field Depends)"
done
version=$(field Version)
changelog_version=$(dpkg-parsechangelog -l packaging/changelog -S Version)
[ "$version" = "$changelog_version" ] ||
  fail "the package is version $version, packaging/changelog's top entry $changelog_version"
grep -q "<release version=\"${version%-*}\"" packaging/*.metainfo.xml ||
  fail "the metainfo file has no release ${version%-*}"

# The copyright file repeats LICENSE in Debian's format: the same holder, year and text.
holder=$(sed -n 's/^Copyright (c) //p' LICENSE)
grep -qx "Copyright: $holder" packaging/copyright ||
  fail "packaging/copyright does not name the holder of LICENSE: $holder"
[ "$(sed -n '/^ Permission/,$p' packaging/copyright | sed 's/^ //; s/^\.$//')" = \
  "$(sed -n '/^Permission/,$p' LICENSE)" ] || fail "packaging/copyright's text is not LICENSE's"

step "lintian"
# Informational and pedantic notes are shown; an error or a warning fails the check.
lintian --fail-on error,warning --display-info --pedantic "$deb"

tree="$work/tree"
dpkg-deb -x "$deb" "$tree"

step "desktop entry and AppStream metadata"
desktop="$tree/usr/share/applications/talvex.desktop"
[ -f "$desktop" ] || fail "no desktop entry in the package"
# desktop-file-validate exits with 0 after warnings; any line it prints counts.
desktop_report=$(desktop-file-validate "$desktop" 2>&1) || true
[ -z "$desktop_report" ] || fail "desktop-file-validate: $desktop_report"
metainfo=("$tree"/usr/share/metainfo/*.metainfo.xml)
[ -f "${metainfo[0]}" ] || fail "no metainfo file in the package"
appstreamcli validate --no-net --strict --pedantic "${metainfo[@]}"

icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$tree/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
  fail "no scalable icon $icon.svg in hicolor"
python3 - "$tree/usr/share/icons/hicolor" "$icon" <<'EOF'
# Each PNG's size must be the size its hicolor folder names, and the software centres' sizes
# (64 and 128) must be there.
import os, struct, sys
folder, name = sys.argv[1], sys.argv[2]
sizes = set()
for size in sorted(os.listdir(folder)):
    path = os.path.join(folder, size, "apps", name + ".png")
    if not os.path.exists(path):
        continue
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG file")
    width, height = struct.unpack(">II", head[16:24])
    if size != f"{width}x{height}":
        sys.exit(f"{path}: {width}x{height} pixels in the folder {size}")
    sizes.add(width)
for needed in (16, 32, 48, 64, 128):
    if needed not in sizes:
        sys.exit(f"no {needed}x{needed} PNG icon {name}.png")
print("hicolor PNG icons:", " ".join(f"{s}x{s}" for s in sorted(sizes)))
EOF

step "manual pages"
pages=("$tree"/usr/share/man/man1/*.1.gz)
[ "${#pages[@]}" -ge 2 ] || fail "fewer than two manual pages in the package"
for page in "${pages[@]}"; do
  name=$(basename "$page")
  report=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) ||
    fail "man cannot format $name"
  [ -z "$report" ] || fail "man --warnings, $name: $report"
  report=$(zcat "$page" | groff -ww -z -man -Tutf8 2>&1) || fail "groff cannot format $name"
  [ -z "$report" ] || fail "groff -ww, $name: $report"
  lexgrog "$page" || fail "lexgrog finds no whatis line in $name"
done

step "install"
# What exists before, so that the removal can be checked against it.
snapshot() { find /usr /etc /opt -xdev 2>/dev/null | LC_ALL=C sort; }
snapshot >"$work/before"
apt-get -q -o DPkg::Lock::Timeout=600 install -y "$deb"
installed=1
dpkg-query -L talvex | LC_ALL=C sort >"$work/listed"
for path in /usr/bin/talvex /usr/bin/talvex-cli /usr/share/doc/talvex/copyright \
  /usr/share/doc/talvex/changelog.Debian.gz /usr/share/applications/talvex.desktop; do
  grep -qx "$path" "$work/listed" || fail "the package does not list $path"
  [ -e "$path" ] || fail "$path is not there after the install"
done

step "talvex-cli over the examples"
cp -r examples "$work/examples"
rm -f "$work/examples/measures.csv"
for program in talvex talvex-cli; do
  grep -q '^MIT License' <<<"$("/usr/bin/$program" --version)" || fail "$program --version names no licence"
done
/usr/bin/talvex-cli "$work/examples" >"$work/cli.log" || fail "talvex-cli exited with $?"
cat "$work/cli.log"
[ "$(tail -n 1 "$work/cli.log")" = "All done." ] || fail "the run's log does not end with All done."
rows=$(grep -c '^"=""s0' "$work/examples/measures.csv") || true
[ "$rows" -eq 5 ] || fail "measures.csv holds $rows rows, not 5"

step "the window under Xvfb"
# A server of its own on a display number it picks itself (-displayfd): with other X servers
# starting on the machine, xvfb-run -a can race them for a number.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
# A home and a run-time folder of its own, so that whatever the window writes goes with $work.
mkdir -m 700 "$work/home" "$work/runtime"
HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" /usr/bin/talvex &
talvex_pid=$!
shown=0
for _ in $(seq 100); do
  if grep -q '"Talvex Calculator"' <<<"$(xwininfo -root -tree)"; then
    shown=1
    break
  fi
  kill -0 "$talvex_pid" 2>/dev/null || break
  sleep 0.1
done
if [ "$shown" -eq 1 ]; then
  xwininfo -name "Talvex Calculator" | grep -E "Width|Height|Map State"
fi
kill "$talvex_pid" 2>/dev/null || true
wait "$talvex_pid" || true
kill "$xvfb_pid"
wait "$xvfb_pid" || true
xvfb_pid=
unset DISPLAY
[ "$shown" -eq 1 ] || fail "no window named Talvex Calculator showed within 10 seconds"

step "remove and purge"
apt-get -q -o DPkg::Lock::Timeout=600 remove -y talvex
# The package has no configuration files, so nothing should be left for the purge.
dpkg --purge talvex
installed=0
if grep -q 'installed' <<<"$(dpkg-query -W -f='${Status}' talvex 2>/dev/null)"; then
  fail "dpkg still knows talvex: $(dpkg-query -W -f='${Status}' talvex)"
fi
left=0
while read -r path; do
  # The package's folders that existed before (/usr/share/man, ...) stay, rightly.
  if [ -e "$path" ] && ! grep -qxF "$path" "$work/before"; then
    echo "left behind: $path" >&2
    left=1
  fi
done <"$work/listed"
snapshot >"$work/after"
# The icon theme's and the desktop entries' caches are the system's own, rebuilt by the
# triggers of their packages after every change; they may appear on a first install. Files
# of another package that was installed meanwhile are not this package's either.
LC_ALL=C comm -13 "$work/before" "$work/after" >"$work/appeared"
{ grep -Ev '^/usr/share/icons/hicolor/icon-theme\.cache$|^/usr/share/applications/mimeinfo\.cache$' \
  "$work/appeared" || true; } | while read -r path; do
  dpkg-query -S "$path" >/dev/null 2>&1 || echo "$path"
done >"$work/new"
if [ -s "$work/new" ]; then
  sed 's/^/new after the removal: /' "$work/new" >&2
  left=1
fi
[ "$left" -eq 0 ] || fail "the removal left files behind"
echo "package-check: $(basename "$deb") passed"
