# SPDX-License-Identifier: MIT
# Sourced by the Windows scripts: Wine and a fresh Wine prefix set up as a Windows machine
# would be for the programs, quiet, without Mono or Gecko installers.
#
#   new_wine_prefix DIR   makes DIR a fresh prefix (anything there before is removed) and
#                         exports WINEPREFIX=DIR
#
# Fonts: Windows has Arial, and maps Helvetica to it (FontSubstitutes); Qt asks for the
# layout's Helvetica and Arial by name. A bare Wine prefix has neither: Wine's own fonts come in
# the Debian package fonts-wine, and what it finds through fontconfig is listed under those
# fonts' own names. Qt then falls back to the first font that claims the Latin script, which
# can be a symbol font. The prefix therefore gets Liberation Sans (metric-compatible with Arial,
# Debian package fonts-liberation) under the name Arial through Wine's font replacements, and
# Windows' own substitute of Helvetica by Arial.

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
  "$wineserver" -w
}
