#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Peak resident memory of talvex-cli over two hostile files, each alone in a folder, for the
# run, --check and --report (docs/performance.md, "Peak memory of hostile files"):
#   lineends  examples/s01.TextGrid, then 256 MiB of line ends (LF)
#   labels    examples/s01.TextGrid with its first three SENT labels made 100 MiB each (of x, y, z)
#
#     bash bench/hostile_memory.sh CLI [lineends|labels ...]
#
# Each command runs alone, under an address-space limit (LIMIT bytes, default 10^10), and is
# timed by /usr/bin/time -v; the files go in $WORK (default a new folder under /tmp) and are
# deleted at the end. Printed per command: the maximum resident set size in kB and its ratio to
# the file's size, the exit status, the bytes written to standard output and the page's size.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
[[ $# -ge 1 ]] || { echo "usage: hostile_memory.sh CLI [lineends|labels ...]" >&2; exit 2; }
cli="$(realpath "$1")"
shift
files=("$@")
[[ ${#files[@]} -eq 0 ]] && files=(lineends labels)
LIMIT="${LIMIT:-10000000000}"
work="${WORK:-$(mktemp -d /tmp/hostile-memory.XXXXXX)}"
trap 'rm -rf "$work"' EXIT
example="$root/examples/s01.TextGrid"

make_file() {
  local kind="$1" dir="$work/$1"
  mkdir -p "$dir"
  case "$kind" in
    lineends)
      { cat "$example"; head -c 268435456 /dev/zero | tr '\0' '\n'; } > "$dir/f.TextGrid" ;;
    labels)
      python3 - "$example" "$dir/f.TextGrid" <<'EOF'
import sys
text = open(sys.argv[1], 'rb').read()
sent = text.index(b'name = "SENT"')
head, tail = text[:sent], text[sent:].split(b'\n')
made = 0
with open(sys.argv[2], 'wb') as out:
    out.write(head)
    for i, line in enumerate(tail):
        if made < 3 and line.strip().startswith(b'text = "'):
            lead = line[:line.index(b'"') + 1]
            out.write(lead + b'xyz'[made:made + 1] * (100 << 20) + b'" ')
            made += 1
        else:
            out.write(line)
        if i + 1 < len(tail):
            out.write(b'\n')
EOF
      ;;
    *) echo "unknown file $kind" >&2; exit 2 ;;
  esac
}

measure() {
  local kind="$1" what="$2" dir="$work/$1" size out status kb
  shift 2
  size=$(stat -c %s "$dir/f.TextGrid")
  rm -f "$dir/measures.csv" "$work/page.html"
  set +e
  /usr/bin/time -v -o "$work/time.txt" prlimit --as="$LIMIT" "$cli" "$@" "$dir" > "$work/out.txt" 2>/dev/null
  status=$?
  set -e
  kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
  out=$(stat -c %s "$work/out.txt")
  python3 - "$kind" "$what" "$size" "$kb" "$status" "$out" "$work/page.html" <<'EOF'
import os, sys
kind, what, size, kb, status, out, page = sys.argv[1:]
size, kb = int(size), int(kb)
line = "%-9s %-9s file %d bytes: %d kB (%.2fx the file), exit %s, %s bytes of output" % (
    kind, what, size, kb, kb * 1024 / size, status, out)
if os.path.exists(page):
    line += ", page %d bytes" % os.path.getsize(page)
print(line)
EOF
}

for kind in "${files[@]}"; do
  make_file "$kind"
  measure "$kind" run
  measure "$kind" --check --check
  measure "$kind" --report --report "$work/page.html"
  rm -rf "${work:?}/$kind" "$work/page.html"
done
