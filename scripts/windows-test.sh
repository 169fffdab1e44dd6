#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds the analysis, the batch run, talvex-cli and the tests for 64-bit Windows with
# MinGW-w64 and runs them under Wine: the test program, then talvex-cli over a copy of the
# examples, whose table must match the Linux one apart from the line ends.
# Run as root on Debian 12. The build, the Wine prefix and the scratch folders live in
# build-windows/ (TALVEX_WINDOWS_BUILD overrides it).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${TALVEX_WINDOWS_BUILD:-$root/build-windows}
mkdir -p "$build"
build=$(cd "$build" && pwd)

bash scripts/install-deps.sh cmake ninja-build g++ g++-mingw-w64-x86-64-posix wine64 googletest

wine=$(command -v wine || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
wineserver=$(command -v wineserver || true)
[ -n "$wineserver" ] || wineserver=/usr/lib/wine/wineserver64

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

echo "== talvex-cli.exe under Wine over the examples"
scratch="$build/scratch"
rm -rf "$scratch"
mkdir -p "$scratch/linux" "$scratch/windows"
cp examples/*.TextGrid "$scratch/linux/"
cp examples/*.TextGrid "$scratch/windows/"
status=0
"$build/linux/bin/talvex-cli" "$scratch/linux" >"$scratch/linux.log" || status=$?
[ "$status" -eq 0 ] || { echo "Linux talvex-cli exited with $status" >&2; exit 1; }
status=0
# The folder text ends in "\", as a Windows user may type it.
"$wine" "$build/bin/talvex-cli.exe" "Z:${scratch//\//\\}\\windows\\" >"$scratch/windows.log" ||
  status=$?
[ "$status" -eq 0 ] || { echo "talvex-cli.exe exited with $status" >&2; exit 1; }

fail() {
  echo "FAILED: $1" >&2
  exit 1
}
table=$scratch/windows/measures.csv
# Every line of the Windows table and log ends in CR LF, and none in a bare LF.
for file in "$table" "$scratch/windows.log"; do
  lines=$(grep -c '' "$file")
  crlf=$(grep -c $'\r$' "$file")
  [ "$lines" -gt 0 ] && [ "$lines" -eq "$crlf" ] || fail "$file: not every line ends in CR LF"
  [ "$(tail -c 2 "$file" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "$file: no final CR LF"
done
tr -d '\r' <"$table" >"$scratch/windows.lf.csv"
tr -d '\r' <"$scratch/windows.log" >"$scratch/windows.lf.log"
# Rows and log lines follow each system's listing order: compare the heading, then the rest
# sorted.
head -n 1 "$scratch/linux/measures.csv" >"$scratch/linux.head"
head -n 1 "$scratch/windows.lf.csv" >"$scratch/windows.head"
cmp "$scratch/linux.head" "$scratch/windows.head" || fail "the headings differ"
tail -n +2 "$scratch/linux/measures.csv" | LC_ALL=C sort >"$scratch/linux.rows"
tail -n +2 "$scratch/windows.lf.csv" | LC_ALL=C sort >"$scratch/windows.rows"
diff "$scratch/linux.rows" "$scratch/windows.rows" || fail "the rows differ"
[ "$(wc -l <"$scratch/linux.rows")" -eq 5 ] || fail "the examples do not give 5 rows"
LC_ALL=C sort "$scratch/linux.log" >"$scratch/linux.sorted.log"
LC_ALL=C sort "$scratch/windows.lf.log" >"$scratch/windows.sorted.log"
diff "$scratch/linux.sorted.log" "$scratch/windows.sorted.log" || fail "the logs differ"
[ "$(tail -n 1 "$scratch/windows.lf.log")" = "All done." ] || fail "the log does not end the run"
echo "talvex-cli.exe: the table and the log match Linux's apart from CR LF"
