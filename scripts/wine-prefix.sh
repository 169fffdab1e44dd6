# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the Windows scripts: Wine and a fresh Wine prefix set up as a Windows machine
# would be for the programs, quiet, without Mono or Gecko installers; the checks both scripts
# make. It sources common.sh (fail).
#
#   new_wine_prefix DIR   makes DIR a fresh prefix (anything there before is removed) and
#                         exports WINEPREFIX=DIR
#   check_windows_table TABLE LINUX_TABLE WHAT
#                         TABLE, written by a Windows program, is LINUX_TABLE with CR LF line
#                         ends; its rows may come in another order (each system lists a folder
#                         in its own). Otherwise prints "FAILED: WHAT: ..." and exits.
#   install_package SETUP runs the installer SETUP (a Windows path, such as 'C:\setup.exe')
#                         silently in the prefix WINEPREFIX, and checks that it put
#                         talvex-cli.exe into Program Files and registered its uninstaller in
#                         Apps & Features
#   uninstall_package     runs that uninstaller silently and checks that nothing of the package
#                         is left: in Program Files, the Start menu, the users' folders or Apps &
#                         Features
#
# Fonts: Windows has Arial, and maps Helvetica to it (FontSubstitutes); Qt asks for the
# layout's Helvetica and Arial by name and looks them up among the font families that the
# system enumerates. In a bare Wine prefix neither is such a family: Wine's own fonts come in
# the Debian package fonts-wine, and what it finds through fontconfig is enumerated under its
# own names (GDI still maps Arial to Liberation Sans when asked, Qt never asks), so Qt falls
# back to some other family, which may be a symbol font (fonts-opensymbol's OpenSymbol claims
# the Western character set). The prefix therefore gets Liberation Sans (metric-compatible
# with Arial, Debian package fonts-liberation) as a family named Arial through Wine's font
# replacements, and Windows' own substitute of Helvetica by Arial.
# Text is smoothed with ClearType, as Windows has it from the start: Wine's default, grey
# smoothing, drops one-pixel stems from the glyphs Qt draws through GDI (the I of "START
# PROCESSING" in Tahoma 8 pt is not there at all).
# shellcheck source=scripts/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

wine=$(command -v wine || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
wineserver=$(command -v wineserver || true)
[ -n "$wineserver" ] || wineserver=/usr/lib/wine/wineserver64
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

new_wine_prefix() {
  rm -rf "$1"
  mkdir -p "$1"
  WINEPREFIX=$(cd "$1" && pwd)
  export WINEPREFIX
  DISPLAY='' "$wine" wineboot -i >/dev/null 2>&1 || true
  "$wineserver" -w
  local key='HKCU\Software\Wine\Fonts\Replacements'
  DISPLAY='' "$wine" reg add "$key" /v Arial /t REG_SZ /d 'Liberation Sans' /f >/dev/null
  DISPLAY='' "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
    /v Helvetica /t REG_SZ /d Arial /f >/dev/null
  DISPLAY='' "$wine" reg add 'HKCU\Control Panel\Desktop' /v FontSmoothingType /t REG_DWORD \
    /d 2 /f >/dev/null
  "$wineserver" -w
}

check_windows_table() {
  local table=$1 linux=$2 what=$3 lines crlf lf
  table_failed() { fail "$what: $1"; }
  [ -f "$table" ] || table_failed "no measures.csv"
  lines=$(grep -c '' "$table")
  # grep -c fails when it counts none.
  crlf=$(grep -c $'\r$' "$table" || true)
  if [ "$lines" -ne "$(grep -c '' "$linux")" ] || [ "$crlf" -ne "$lines" ]; then
    table_failed "not $(grep -c '' "$linux") lines ending in CR LF"
  fi
  [ "$(tail -c 2 "$table" | od -An -c | tr -d ' ')" = '\r\n' ] || table_failed "no final CR LF"
  # Held whole: a reader that stops early (head) would leave tr writing into a closed pipe,
  # which pipefail takes for a failure.
  lf=$(tr -d '\r' <"$table")
  [ "$(sed -n 1p <<<"$lf")" = "$(sed -n 1p "$linux")" ] || table_failed "the heading differs from Linux's"
  diff <(sed 1d "$linux" | LC_ALL=C sort) <(sed 1d <<<"$lf" | LC_ALL=C sort) ||
    table_failed "the rows differ from Linux's"
  echo "$what: the table is Linux's with CR LF"
}

uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Talvex Calculator'

install_package() {
  local drive_c=$WINEPREFIX/drive_c
  # Wine runs a program in the current folder: one on drive C, as the prefix may have no other.
  (cd "$drive_c" && "$wine" "$1" /S)
  "$wineserver" -w
  [ -f "$drive_c/Program Files/Talvex Calculator/talvex-cli.exe" ] ||
    fail "the installer put no talvex-cli.exe into Program Files"
  grep -q 'Uninstall.exe' <<<"$("$wine" reg query "$uninstall_key" /v UninstallString)" ||
    fail "no uninstaller registered in Apps & Features"
}

uninstall_package() {
  local drive_c=$WINEPREFIX/drive_c
  local programs="$drive_c/Program Files/Talvex Calculator" left
  (cd "$drive_c" && "$wine" 'C:\Program Files\Talvex Calculator\Uninstall.exe' /S)
  "$wineserver" -w
  [ ! -e "$programs" ] || fail "left in Program Files: $(cd "$programs" && find . | tr '\n' ' ')"
  left=$(find "$drive_c/ProgramData/Microsoft/Windows/Start Menu" "$drive_c/users" \
    -iname '*talvex*' 2>/dev/null || true)
  [ -z "$left" ] || fail "Start-menu entries or user files left behind: $left"
  if "$wine" reg query "$uninstall_key" >/dev/null 2>&1; then
    fail "the uninstaller's entry is still in Apps & Features"
  fi
}
