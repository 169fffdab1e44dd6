#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Compares the pages of two builds by their screenshots, byte for byte, by hand (not in CI):
#
#   bench/page_shots.sh OLD_CLI NEW_CLI [WORK]
#
# Each build writes the report of the examples, the agreement page of examples/agreement and,
# when page_bench.sh's folders are in WORK (default /tmp/page-bench), the report and the
# agreement page over its 2,000 files. page_probe.js opens each page at a few places (its top,
# files near the start, the middle and the end) in a window of 1400 x 900 and saves what it
# shows; the script prints "same" or "DIFFERENT" for each place.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
if [[ $# -lt 2 ]]; then
  echo "usage: page_shots.sh OLD_CLI NEW_CLI [WORK]" >&2
  exit 2
fi
old=$(realpath "$1")
new=$(realpath "$2")
work=${3:-/tmp/page-bench}
examples=$(cd "$here/../examples" && pwd)
shots="$work/shots"
mkdir -p "$shots"

pages() {  # build tag: writes the pages, prints "page place..." lines
  local exe=$1 tag=$2
  "$exe" --report "$shots/$tag-examples.html" "$examples" >/dev/null || true
  echo "$tag-examples.html - f1 f2 f3"
  "$exe" --agreement "$shots/$tag-pair.csv" --report "$shots/$tag-pair.html" \
    "$examples/agreement/A" "$examples/agreement/B" >/dev/null
  echo "$tag-pair.html - tiers pair1 pair2 pair3 ba=12"
  if [[ -d $work/a2000 && -d $work/b2000 ]]; then
    "$exe" --report "$shots/$tag-report2000.html" "$work/a2000" >/dev/null
    echo "$tag-report2000.html - f1 f1000 f2000 sort=12"
    "$exe" --agreement "$shots/$tag-agreement.csv" --report "$shots/$tag-agreement2000.html" \
      "$work/a2000" "$work/b2000" >/dev/null
    echo "$tag-agreement2000.html - tiers pair1 pair1000 pair2000"
  fi
}
pages "$old" old >"$shots/old.list"
pages "$new" new >"$shots/new.list"
status=0
while read -r page places; do
  for place in $places; do
    hash=$place
    [[ $place == - ]] && hash=""
    for tag in old new; do
      file=${page/#old-/$tag-}
      node "$here/page_probe.js" "$shots/$file" ${hash:+--hash "$hash"} \
        --shot "$shots/$tag-${page#old-}-${place}.png" >/dev/null
    done
    if cmp -s "$shots/old-${page#old-}-${place}.png" "$shots/new-${page#old-}-${place}.png"; then
      echo "same: ${page#old-} at ${place}"
    else
      echo "DIFFERENT: ${page#old-} at ${place}"
      status=1
    fi
  done
done <"$shots/old.list"
exit $status
