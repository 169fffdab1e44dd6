#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds the analysis, the batch run, talvex-cli and the tests for 64-bit Windows with
# MinGW-w64 and runs them under Wine: the test program (once more in a console, for what
# talvex-cli shows there), then talvex-cli over a copy of the examples and over a folder whose
# path passes 260 characters, whose tables must match the Linux one apart from the line ends;
# then the installer and the ZIP of this build (talvex-cli alone), installed, run and
# uninstalled in a fresh Wine prefix.
# Run as root on Debian 12. The build, the Wine prefix and the scratch folders live in
# build-windows/ (TALVEX_WINDOWS_BUILD overrides it).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${TALVEX_WINDOWS_BUILD:-$root/build-windows}
mkdir -p "$build"
build=$(cd "$build" && pwd)

bash scripts/install-deps.sh --build --windows

# wine, wineserver, fresh prefixes, the table check, the install and uninstall checks, fail.
# shellcheck source=scripts/wine-prefix.sh
. scripts/wine-prefix.sh

# Windows build (no window: the Qt program is not part of it).
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DTALVEX_WITH_UI=OFF \
  -DTALVEX_WERROR="${TALVEX_WERROR:-OFF}"
cmake --build "$build" --target talvex-cli talvex_tests talvex_report_tests

# Linux talvex-cli, to compare the tables with.
cmake -S . -B "$build/linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVEX_WITH_UI=OFF \
  -DTALVEX_WITH_TESTS=OFF
cmake --build "$build/linux" --target talvex-cli

# A Wine prefix of our own, quiet, without a display and without Mono or Gecko installers.
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
stop_wine() { "$wineserver" -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine" wineboot -i >/dev/null 2>&1 || true
  "$wineserver" -w
fi

echo "== talvex_tests.exe under Wine"
"$wine" "$build/bin/talvex_tests.exe" --gtest_color=no --gtest_brief=1
"$wine" "$build/bin/talvex_report_tests.exe" --gtest_color=no --gtest_brief=1

echo "== talvex-cli.exe in a console"
# Wine gives a program on a terminal a console of its own: script(1) provides the terminal,
# big enough that nothing scrolls. The test reads back what talvex-cli.exe showed there.
console_test=WindowsCli.AConsoleShowsNamesOfAnyScript
script -qec "stty rows 300 cols 200; '$wine' '$build/bin/talvex_tests.exe' --gtest_color=no \
  --gtest_filter=$console_test" "$build/console.log" </dev/null >/dev/null
sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' "$build/console.log" | tr -d ' \r' |
  grep -q "^\[OK\]$console_test" || fail "$console_test did not pass in a console"
echo "$console_test: passed in a console"

echo "== talvex-cli.exe under Wine over the examples"
scratch="$build/scratch"
rm -rf "$scratch"
mkdir -p "$scratch/linux" "$scratch/windows"
cp examples/*.TextGrid "$scratch/linux/"
cp examples/*.TextGrid "$scratch/windows/"
status=0
"$build/linux/bin/talvex-cli" "$scratch/linux" >"$scratch/linux.log" || status=$?
[ "$status" -eq 0 ] || fail "Linux talvex-cli exited with $status"
status=0
# The folder text ends in "\", as a Windows user may type it.
"$wine" "$build/bin/talvex-cli.exe" "Z:${scratch//\//\\}\\windows\\" >"$scratch/windows.log" ||
  status=$?
[ "$status" -eq 0 ] || fail "talvex-cli.exe exited with $status"

[ "$(grep -c '' "$scratch/linux/measures.csv")" -eq 6 ] || fail "the examples do not give 5 rows"
# A table of the examples: the Linux one with CR LF line ends.
check_table() { check_windows_table "$1" "$scratch/linux/measures.csv" "$1"; }
check_table "$scratch/windows/measures.csv"
# Every line of the log ends in CR LF, and none in a bare LF; its lines follow the system's
# listing order, so they are compared sorted.
log=$scratch/windows.log
if [ "$(grep -c '' "$log")" -eq 0 ] ||
  [ "$(grep -c '' "$log")" -ne "$(grep -c $'\r$' "$log")" ]; then
  fail "$log: not every line ends in CR LF"
fi
[ "$(tail -c 2 "$log" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "$log: no final CR LF"
tr -d '\r' <"$log" >"$scratch/windows.lf.log"
LC_ALL=C sort "$scratch/linux.log" >"$scratch/linux.sorted.log"
LC_ALL=C sort "$scratch/windows.lf.log" >"$scratch/windows.sorted.log"
diff "$scratch/linux.sorted.log" "$scratch/windows.sorted.log" || fail "the logs differ"
[ "$(tail -n 1 "$scratch/windows.lf.log")" = "All done." ] || fail "the log does not end the run"
echo "talvex-cli.exe: the table and the log match Linux's apart from CR LF"

echo "== talvex-cli.exe: no other spelling of the table or of a data file is written"
# Windows takes another case, trailing dots and blanks and a stream suffix for the same file.
spell=$scratch/spellings
# shellcheck disable=SC2016  # the stream's name, $DATA, is literal
for target in 'MEASURES.CSV' 'measures.csv.' 'measures.csv ' 'measures.csv::$DATA' \
  'new.TextGrid.' 'new.textgrid'; do
  rm -rf "$spell"
  mkdir -p "$spell"
  cp examples/s01.TextGrid "$spell/"
  status=0
  "$wine" "$build/bin/talvex-cli.exe" --report "Z:${spell//\//\\}\\$target" \
    "Z:${spell//\//\\}" >/dev/null 2>&1 || status=$?
  [ "$status" -eq 2 ] || fail "--report '$target' exited with $status"
  [ "$(ls "$spell")" = "s01.TextGrid" ] || fail "--report '$target' wrote into the folder"
done
echo "talvex-cli.exe: every other spelling was refused, and nothing written"

echo "== talvex-cli.exe over a folder whose path passes 260 characters"
deep=$scratch/long
for letter in a b c d e f; do deep=$deep/$(printf "$letter%.0s" $(seq 50)); done
mkdir -p "$deep"
cp examples/*.TextGrid "$deep/"
"$wine" "$build/bin/talvex-cli.exe" "Z:${deep//\//\\}" >"$scratch/long.log"
[ "${#deep}" -gt 260 ] || fail "the folder's path is not long enough"
check_table "$deep/measures.csv"
echo "talvex-cli.exe: a ${#deep}-character folder gives the Linux table"

echo "== the installer and the ZIP in a fresh Wine prefix"
rm -f "$build"/talvex-*-windows-x64.exe "$build"/talvex-*-windows-x64.zip
(cd "$build" && cpack >/dev/null)
installer=$(ls "$build"/talvex-*-windows-x64.exe)
zip=$(ls "$build"/talvex-*-windows-x64.zip)
stop_wine
new_wine_prefix "$build/prefix-install"
drive_c=$WINEPREFIX/drive_c
cp "$installer" "$drive_c/setup.exe"
mkdir -p "$drive_c/examples"
cp examples/*.TextGrid "$drive_c/examples/"
unzip -q "$zip" -d "$drive_c/portable"
# Nothing of the build or of Linux is reachable: no drive Z:, Windows' own PATH.
rm -f "$WINEPREFIX/dosdevices/z:"
unset WINEPATH
cd "$drive_c"
install_package 'C:\setup.exe'
"$wine" 'C:\Program Files\Talvex Calculator\talvex-cli.exe' 'C:\examples' >/dev/null
check_table "$drive_c/examples/measures.csv"
uninstall_package
rm "$drive_c/examples/measures.csv"
"$wine" "C:\\portable\\$(basename "$zip" .zip)\\talvex-cli.exe" 'C:\examples' >/dev/null
check_table "$drive_c/examples/measures.csv"
stop_wine
cd "$root"
rm -rf "$build/prefix-install"
echo "the installer installs, runs and uninstalls without a trace; the ZIP runs as unpacked"
