#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Talvex Calculator's window program for Windows, made and checked on Linux:
#   1. Qt for Windows (scripts/build-qt-windows.sh: built once, then taken from its cache);
#   2. talvex.exe, talvex-cli.exe and the window tests cross-built with MinGW-w64, the
#      installer and the ZIP made with CPack; the packages hold exactly the DLLs the programs
#      need;
#   3. the window tests under Wine with Qt's offscreen platform, in a scratch Wine prefix whose
#      drive C is thrown away afterwards;
#   4. the installer in a fresh Wine prefix with a clean PATH and no drive reaching the build
#      tree: silent install, the installed talvex.exe on Xvfb with the Windows platform plugin
#      (a screenshot, then a whole run driven with xdotool: Browse, the native folder chooser,
#      a copy of the examples, START PROCESSING; the table and the log checked; then the
#      Corpus menu from the keyboard: its check's findings and the Compare annotators dialog,
#      with screenshots), the installed
#      talvex-cli.exe, then the silent uninstall, which must leave nothing behind;
#   5. the ZIP unpacked in another fresh prefix: talvex-cli.exe, and talvex.exe started in a
#      folder of the examples and run before any Browse over "C:"; talvex.exe given a folder
#      with a slip and a broken file: the check's findings, then the stopped run's status line;
#      the window at 150 % scale.
# Every table must be the Linux one with CR LF line ends. Screenshots are left in
# BUILD/screenshots. Run as root on Debian 12; the build and the prefixes live in
# build-windows-gui/ (TALVEX_WINDOWS_GUI_BUILD overrides it).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${TALVEX_WINDOWS_GUI_BUILD:-$root/build-windows-gui}
mkdir -p "$build"
build=$(cd "$build" && pwd)

bash scripts/install-deps.sh --build --windows --qt-windows --windows-window
# wine, wineserver, fresh prefixes, the table check, the install and uninstall checks, fail.
# shellcheck source=scripts/wine-prefix.sh
. scripts/wine-prefix.sh

echo "== Qt for Windows"
qt=$(bash scripts/build-qt-windows.sh | tail -n 1)
[ -f "$qt/lib/cmake/Qt6/Qt6Config.cmake" ] || fail "no Qt for Windows in $qt"

echo "== cross build: talvex.exe, talvex-cli.exe, the window tests, the packages"
win=$build/win
cmake -S . -B "$win" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DTALVEX_WINDOWS_QT="$qt" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DTALVEX_WERROR="${TALVEX_WERROR:-OFF}"
cmake --build "$win" --target talvex talvex-cli talvex_ui_test
rm -f "$win"/talvex-*-windows-x64.exe "$win"/talvex-*-windows-x64.zip
(cd "$win" && cpack >/dev/null)
installer=$(ls "$win"/talvex-*-windows-x64.exe)
zip=$(ls "$win"/talvex-*-windows-x64.zip)

# The Linux talvex-cli, whose table the Windows ones must match.
cmake -S . -B "$build/linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVEX_WITH_UI=OFF \
  -DTALVEX_WITH_TESTS=OFF >/dev/null
cmake --build "$build/linux" --target talvex-cli
scratch=$build/scratch
rm -rf "$scratch"
mkdir -p "$scratch/linux" "$build/screenshots"
cp examples/*.TextGrid "$scratch/linux/"
"$build/linux/bin/talvex-cli" "$scratch/linux" >"$scratch/linux.log"
[ "$(grep -c '' "$scratch/linux/measures.csv")" -eq 6 ] || fail "the examples do not give 5 rows"

# Waits (a minute at most) until a run's table holds its heading and the five rows.
wait_table() {
  for _ in $(seq 300); do
    [ -f "$1" ] && [ "$(grep -c $'\r$' "$1")" -ge 6 ] && break
    sleep 0.2
  done
  sleep 1
}
# A Windows table of the examples: the Linux one with CR LF line ends.
check_table() { check_windows_table "$1" "$scratch/linux/measures.csv" "$2"; }

# --- the packages hold what the programs need, and nothing more -------------------------------

echo "== the packages' files"
unpacked=$scratch/zip
unzip -q "$zip" -d "$unpacked"
top=$(ls "$unpacked")
[ "$(echo "$top" | wc -l)" -eq 1 ] || fail "the ZIP does not hold one folder"
zipdir=$unpacked/$top
expected=$(printf '%s\n' LICENSE.txt Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libgcc_s_seh-1.dll \
  libstdc++-6.dll libwinpthread-1.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll \
  talvex-cli.exe talvex.exe user-guide.md | LC_ALL=C sort)
actual=$(cd "$zipdir" && find . -type f ! -path './licenses/*' | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$expected" ] ||
  fail "the ZIP holds other files than expected: $(tr '\n' ' ' <<<"$actual")"
for file in licenses/Qt/LGPL-3.0-only.txt licenses/Qt/GPL-3.0-only.txt licenses/Qt/SOURCE.txt \
  licenses/Qt/qt6-base_6.4.2+dfsg-10.dsc; do
  [ -s "$zipdir/$file" ] || fail "the ZIP lacks $file"
done
grep -q 'sha256' "$zipdir/licenses/Qt/SOURCE.txt" || fail "SOURCE.txt names no checksum"
# Each DLL a program or DLL of the package imports is in the package or is a DLL of Windows
# itself (as a bare Wine prefix has them); each DLL of the package (bar the plugins, which Qt
# loads by name) is imported.
system32=$build/system-dlls
if [ ! -d "$system32" ]; then
  bash -c ". scripts/wine-prefix.sh && new_wine_prefix '$build/prefix-dlls'"
  mkdir -p "$system32"
  find "$build/prefix-dlls/drive_c/windows/system32" -mindepth 1 -maxdepth 1 -printf '%f\n' |
    tr '[:upper:]' '[:lower:]' >"$system32/list"
  rm -rf "$build/prefix-dlls"
fi
imported=$(cd "$zipdir" &&
  find . \( -name '*.exe' -o -name '*.dll' \) -exec x86_64-w64-mingw32-objdump -p {} + |
  sed -n 's/^\tDLL Name: //p' | tr '[:upper:]' '[:lower:]' | LC_ALL=C sort -u)
shipped=$(find "$zipdir" -maxdepth 1 -name '*.dll' -printf '%f\n' | tr '[:upper:]' '[:lower:]')
# api-ms-win-* and ext-ms-win-* are API sets: names that Windows' loader maps to its own DLLs.
for dll in $imported; do
  case $dll in api-ms-win-* | ext-ms-win-*) continue ;; esac
  grep -qx "$dll" <<<"$shipped" || grep -qx "$dll" "$system32/list" ||
    fail "$dll is imported but neither shipped nor a Windows DLL"
done
for dll in $shipped; do
  grep -qx "$dll" <<<"$imported" || fail "$dll is shipped but nothing imports it"
done
# What objdump says of a file, held whole: grep -q on a pipe would stop objdump early, and
# pipefail would take that for a failure.
pe() { x86_64-w64-mingw32-objdump "$@"; }
# Stripped: no debugging sections and no symbols left in the programs and DLLs.
for f in "$zipdir"/*.exe "$zipdir"/*.dll "$zipdir"/platforms/*.dll "$zipdir"/styles/*.dll; do
  headers=$(pe -h "$f")
  ! grep -q '\.debug_' <<<"$headers" || fail "$f is not stripped"
  symbols=$(pe -t "$f")
  ! grep -q '^\[' <<<"$symbols" || fail "$f has symbols"
done
# The window program is a GUI-subsystem program with the icon and version information.
grep -q 'Subsystem.*(Windows GUI)' <<<"$(pe -p "$zipdir/talvex.exe")" ||
  fail "talvex.exe is not a GUI-subsystem program"
grep -q 'Subsystem.*(Windows CUI)' <<<"$(pe -p "$zipdir/talvex-cli.exe")" ||
  fail "talvex-cli.exe is not a console program"
for exe in talvex talvex-cli; do
  strings -el "$zipdir/$exe.exe" | grep -x 'Talvex Calculator' >/dev/null ||
    fail "$exe.exe has no version information"
  grep -q 'Resource Directory' <<<"$(pe -p "$zipdir/$exe.exe")" ||
    fail "$exe.exe has no resources"
done
echo "the ZIP holds the programs, exactly the DLLs they need, stripped, and the licences"

stop_wine() {
  if [ -n "${WINEPREFIX:-}" ]; then "$wineserver" -k >/dev/null 2>&1 || true; fi
}
xvfb_pid=
stop_all() {
  stop_wine
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
}
trap stop_all EXIT

# --- an X display for the windows that Wine shows -------------------------------------------

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.2; done

# --- the window tests under Wine ------------------------------------------------------------

echo "== the window tests under Wine"
new_wine_prefix "$build/prefix-tests"
# The test of a run over "C:" writes into drive C's current folder: this prefix's drive C,
# which goes when the tests are done.
status=0
# Wine hands no QT_* variable of the environment to Windows programs: the platform is
# chosen on the command line. On Windows the offscreen platform knows no fonts, so the test of
# the layout's fonts runs with the windows platform, on the X display.
fonts_test='WindowsWindow.TheLayoutsFontsResolveAsOnWindows'
DISPLAY='' TALVEX_SCRATCH_DRIVE_C=1 "$wine" "$win/bin/talvex_ui_test.exe" -platform offscreen \
  --gtest_filter="-$fonts_test" --gtest_color=no --gtest_brief=1 || status=$?
stop_wine
"$wine" "$win/bin/talvex_ui_test.exe" -platform windows --gtest_filter="$fonts_test" \
  --gtest_color=no --gtest_brief=1 || status=$?
stop_wine
rm -rf "$build/prefix-tests"
[ "$status" -eq 0 ] || fail "the window tests under Wine"

# --- the real window under Wine ---------------------------------------------------------------

# The window's X window once it is mapped (Wine names it after the title).
wait_window() {
  local title=$1 id=
  for _ in $(seq 150); do
    id=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && break
    sleep 0.2
  done
  [ -n "$id" ] || fail "no window \"$title\""
  echo "$id"
}
keys() {
  local id=$1
  shift
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  sleep 0.3
  xdotool key --delay 150 "$@"
}
# The text of the window's log (below the menu bar, whatever its height): a click puts the
# focus into the log wherever it was, and its
# text is copied to the clipboard that Wine shares with X. The clipboard is emptied first, so
# that a copy not yet handed over reads as nothing rather than as an earlier text.
log_text() {
  local id=$1
  xclip -selection clipboard -i /dev/null
  xdotool mousemove --window "$id" 60 320 click 1
  keys "$id" ctrl+a ctrl+c
  sleep 1
  xclip -o -selection clipboard 2>/dev/null | tr -d '\r'
}
# The log once the run has written its last line: the run's end reaches the log after the
# table is closed, later still on a loaded machine (a minute at most).
finished_log_text() {
  local id=$1 text=
  for _ in $(seq 30); do
    text=$(log_text "$id")
    [ "$(printf '%s\n' "$text" | tail -n 1)" != "All done." ] || break
    sleep 1
  done
  printf '%s\n' "$text"
}
expected_log=$(for f in examples/*.TextGrid; do echo "Working on ${f##*/}"; done | LC_ALL=C sort)
check_log() {
  local text=$1 what=$2
  [ "$(printf '%s\n' "$text" | tail -n 1)" = "All done." ] || fail "$what: the log does not end in All done."
  [ "$(printf '%s\n' "$text" | grep -v '^All done\.$' | LC_ALL=C sort)" = "$expected_log" ] ||
    fail "$what: the log is not one progress line per example: $text"
  echo "$what: the log shows each example, then All done."
}
# The window's size in screen pixels.
window_size() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p'; }
# Fails unless the window is WIDTH wide and taller than the designed HEIGHT by its menu bar
# and status line (the designed area keeps its size; the bar and the line add to it).
check_window_size() {
  local id=$1 width=$2 height=$3 size
  size=$(window_size "$id")
  if ! [[ $size =~ ^${width}x([0-9]+)$ ]] || [ "${BASH_REMATCH[1]}" -le "$height" ]; then
    fail "the window is $size, not $width wide and taller than $height"
  fi
}
# A whole run of the window checked: the table once written, then the log.
check_window_run() {
  local id=$1 table=$2 what=$3
  wait_table "$table"
  check_table "$table" "$what"
  check_log "$(finished_log_text "$id")" "$what"
}
# Closes the window and ends everything Wine runs in the prefix.
close_window() {
  xdotool windowclose "$1" 2>/dev/null || true
  stop_wine
}
# A fresh prefix at DIR (exports WINEPREFIX and drive_c) with a copy of the examples for the
# window and one for talvex-cli, and nothing of the build tree, MinGW or Linux reachable: no
# Z: drive, Windows' own PATH.
examples_prefix() {
  new_wine_prefix "$1"
  drive_c=$WINEPREFIX/drive_c
  mkdir -p "$drive_c/examples-window" "$drive_c/examples-cli"
  cp examples/*.TextGrid "$drive_c/examples-window/"
  cp examples/*.TextGrid "$drive_c/examples-cli/"
  rm -f "$WINEPREFIX/dosdevices/z:"
  unset WINEPATH
}

echo "== the installer in a fresh prefix"
examples_prefix "$build/prefix-install"
cp "$installer" "$drive_c/setup.exe"
install_package 'C:\setup.exe'
programs="$drive_c/Program Files/Talvex Calculator"
menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Talvex Calculator"
[ -f "$programs/talvex.exe" ] || fail "the installer put no talvex.exe into Program Files"
[ -f "$menu/Talvex Calculator.lnk" ] || fail "no Start-menu entry \"Talvex Calculator\""
grep -q 'Talvex Calculator' <<<"$("$wine" reg query "$uninstall_key" /v DisplayName)" ||
  fail "the uninstaller's entry has no name"
diff <(cd "$zipdir" && find . -type f | LC_ALL=C sort) \
  <(cd "$programs" && find . -type f ! -name Uninstall.exe | LC_ALL=C sort) ||
  fail "the installer and the ZIP hold different files"
echo "installed per machine, with its Start-menu entry and uninstaller"

echo "== the installed talvex.exe on Xvfb"
(cd "$drive_c" && "$wine" 'C:\Program Files\Talvex Calculator\talvex.exe' >/dev/null 2>&1 &)
id=$(wait_window "Talvex Calculator")
sleep 2
import -window "$id" "$build/screenshots/talvex-window-windows.png"
check_window_size "$id" 600 500
# Browse (the second element in the focus chain), the native folder chooser, the folder typed
# into it.
keys "$id" Tab space
chooser=$(wait_window "Select Folder")
sleep 1
import -window root "$build/screenshots/folder-chooser.png"
xdotool windowfocus --sync "$chooser" 2>/dev/null || true
xdotool type --delay 40 'C:\examples-window'
xdotool key Return
for _ in $(seq 50); do
  xdotool search --onlyvisible --name '^Select Folder$' >/dev/null 2>&1 || break
  sleep 0.2
done
# START PROCESSING, the next element after Browse.
keys "$id" Tab space
# The screenshot before the log is selected to be read.
wait_table "$drive_c/examples-window/measures.csv"
import -window "$id" "$build/screenshots/talvex-window-windows-run.png"
check_window_run "$id" "$drive_c/examples-window/measures.csv" "installed talvex.exe"
import -window "$id" "$build/screenshots/talvex-window-windows-status.png"
# The Corpus menu from the keyboard (Alt+C), then its Check folder (H): the findings window;
# then Compare annotators (Alt+C, A): the dialog with its defaults. Its screenshots are the
# guide's.
keys "$id" alt+c
sleep 1
import -window root "$build/screenshots/talvex-window-windows-menu.png"
keys "$id" h
findings=$(wait_window "Check of .*")
sleep 1
import -window "$findings" "$build/screenshots/talvex-window-windows-check.png"
keys "$findings" Escape
keys "$id" alt+c a
dialog=$(wait_window "Compare annotators")
sleep 1
import -window "$dialog" "$build/screenshots/talvex-window-windows-agreement.png"
keys "$dialog" Escape
echo "installed talvex.exe: the Corpus menu's check and Compare annotators open"
close_window "$id"

echo "== the installed talvex-cli.exe"
"$wine" 'C:\Program Files\Talvex Calculator\talvex-cli.exe' 'C:\examples-cli' >"$scratch/cli.log"
check_table "$drive_c/examples-cli/measures.csv" "installed talvex-cli.exe"
[ "$(tr -d '\r' <"$scratch/cli.log" | tail -n 1)" = "All done." ] || fail "talvex-cli's log"

echo "== the silent uninstall"
uninstall_package
echo "uninstalled: nothing left in Program Files, the Start menu or Apps & Features"
stop_wine

echo "== the ZIP in a fresh prefix"
examples_prefix "$build/prefix-zip"
unzip -q "$zip" -d "$drive_c"
mv "$drive_c/$top" "$drive_c/Talvex"
"$wine" 'C:\Talvex\talvex-cli.exe' "C:\\examples-cli\\" >"$scratch/zip-cli.log"
check_table "$drive_c/examples-cli/measures.csv" "portable talvex-cli.exe"
# Started in the examples' folder, the window runs before any Browse over "C:": drive C's
# current folder.
(cd "$drive_c/examples-window" && "$wine" 'C:\Talvex\talvex.exe' >/dev/null 2>&1 &)
id=$(wait_window "Talvex Calculator")
sleep 2
keys "$id" Tab Tab space
check_window_run "$id" "$drive_c/examples-window/measures.csv" "portable talvex.exe over C:"
close_window "$id"

echo "== a folder given to talvex.exe: its check's findings, then a run that stops"
# The examples with a likely slip (a PAUS word with a capital) and a file a run stops at (no
# SENT tier), chosen at start as a folder dropped on the program's icon is.
faults=$drive_c/faults
mkdir -p "$faults"
cp examples/*.TextGrid "$faults/"
sed 's/text = "silent" /text = "Silent" /' examples/s02.TextGrid >"$faults/s02.TextGrid"
sed 's/name = "SENT" /name = "SENTENCE" /' examples/s04.TextGrid >"$faults/s04.TextGrid"
(cd "$drive_c" && "$wine" 'C:\Talvex\talvex.exe' 'C:\faults' >/dev/null 2>&1 &)
id=$(wait_window "Talvex Calculator")
sleep 2
keys "$id" ctrl+k
findings=$(wait_window "Check of .*")
sleep 1
import -window "$findings" "$build/screenshots/talvex-window-windows-findings.png"
keys "$findings" Escape
# START PROCESSING, two elements after the folder field, which holds the focus again.
keys "$id" Tab Tab space
for _ in $(seq 150); do
  [ -f "$faults/measures.csv" ] && break
  sleep 0.2
done
# The screenshot before the log is selected to be read.
sleep 3
import -window "$id" "$build/screenshots/talvex-window-windows-stopped.png"
text=$(finished_log_text "$id")
printf '%s\n' "$text" | grep -qx ' SENT tier not found' ||
  fail "talvex.exe over C:\faults: the log does not say where the run stopped: $text"
echo "talvex.exe given C:/faults: the check's findings shown, the run stopped at s04.TextGrid"
close_window "$id"

echo "== the window at 150 %"
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null
"$wineserver" -w
(cd "$drive_c" && "$wine" 'C:\Talvex\talvex.exe' >/dev/null 2>&1 &)
id=$(wait_window "Talvex Calculator")
sleep 2
import -window "$id" "$build/screenshots/talvex-window-windows-150.png"
check_window_size "$id" 900 750
echo "at 150 % the window is $(window_size "$id"), its contents scaled with it"
close_window "$id"
find "$drive_c/ProgramData/Microsoft/Windows/Start Menu" "$drive_c/Program Files" \
  -iname '*talvex*' | grep . && fail "the ZIP's programs installed something"
rm -rf "$drive_c/Talvex"

echo "Windows: the window tests, the installer and the ZIP passed (screenshots in $build/screenshots)"
