#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that gen_corpus.py writes TextGrid files byte for byte as Praat does, with Praat itself
# (Debian package praat):
#   1. Praat reads each generated file and saves it again with `Save as text file:`;
#   2. Praat builds the same grid item by item from a script (Create TextGrid, Insert point,
#      Insert boundary, Set interval text) and saves it;
#   3. Praat writes points at awkward times (0.1+0.2, 1/3, 1e-05, 123456.789, ...) that the
#      generator's number format must reproduce.
# Each saved file must `cmp` equal to the generated one.
#
#     bash bench/check_layout.sh            # a few typical files and a 10,000-item recording
#     bash bench/check_layout.sh CORPUS     # also resaves 20 files of a corpus from gen_corpus.py all
set -euo pipefail
export PYTHONDONTWRITEBYTECODE=1  # gen_corpus.py is imported below; leave no cache in bench/

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
gen="$here/gen_corpus.py"
corpus="${1:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
command -v praat_nogui >/dev/null || { echo "praat_nogui not found: apt-get install praat" >&2; exit 2; }

cat > "$work/resave.praat" <<'EOF'
form Resave
  sentence In_file
  sentence Out_file
endform
Text writing preferences: "try ASCII, then UTF-16"
Read from file: in_file$
Save as text file: out_file$
EOF

checked=0
failed=0
same() {  # same WHAT EXPECTED ACTUAL
  checked=$((checked + 1))
  if cmp -s "$2" "$3"; then
    echo "same bytes: $1"
  else
    failed=$((failed + 1))
    echo "DIFFERENT: $1" >&2
    cmp "$2" "$3" >&2 || true
    diff "$2" "$3" | head -n 20 >&2 || true
  fi
}

resave() {  # resave WHAT FILE
  praat_nogui --run "$work/resave.praat" "$2" "$work/resaved.TextGrid"
  same "$1, read and saved again by Praat" "$2" "$work/resaved.TextGrid"
}

# Typical responses, several seeds: both checks.
for seed in 1 2 3 4 5; do
  python3 "$gen" typical --count 1 --seed "$seed" --out "$work/t$seed" \
    --praat-script "$work/build.praat" --praat-save "$work/built.TextGrid"
  resave "typical seed $seed" "$work/t$seed/r00001.TextGrid"
  praat_nogui --run "$work/build.praat"
  same "typical seed $seed, built by Praat" "$work/t$seed/r00001.TextGrid" "$work/built.TextGrid"
done

# Long recordings: both checks at 1,000 items, reading back at 10,000.
python3 "$gen" long --items 1000 --seed 1 --out "$work/long1k.TextGrid" \
  --praat-script "$work/build.praat" --praat-save "$work/built.TextGrid"
resave "1,000-item recording" "$work/long1k.TextGrid"
praat_nogui --run "$work/build.praat"
same "1,000-item recording, built by Praat" "$work/long1k.TextGrid" "$work/built.TextGrid"
python3 "$gen" long --items 10000 --seed 1 --out "$work/long10k.TextGrid"
resave "10,000-item recording" "$work/long10k.TextGrid"

# Awkward numbers: Praat computes the times itself and writes them; the generator's format of
# the same doubles must match.
cat > "$work/numbers.praat" <<EOF
Text writing preferences: "try ASCII, then UTF-16"
Create TextGrid: 0, 200000, "SYLL PAUS ASUN DYSF SENT", "SYLL"
times# = {0.1 + 0.2, 1.234567, 1 / 3, 2 / 3 * 7, 0.00001, 0.0001, 0.000123, 1e-7, 0.7, 5, 50000,
... 100000, 123456789 / 1000, 99999.123456789, 12345.6789, 2 ^ 0.5, pi, 1e-20, 0.1 * 3, 4.35,
... 199999.99999999997, 1 - 1e-16, 10 / 7 * 1000}
for i to size (times#)
  nocheck Insert point: 1, times# [i], ""
endfor
Insert boundary: 2, 0.1 + 0.2
Insert boundary: 2, 1 / 3
Set interval text: 2, 2, "sounding"
Save as text file: "$work/praat_numbers.TextGrid"
EOF
praat_nogui --run "$work/numbers.praat"
python3 - "$work/praat_numbers.TextGrid" "$work/our_numbers.TextGrid" "$here" <<'EOF'
import sys
sys.path.insert(0, sys.argv[3])
import gen_corpus as g
lines = open(sys.argv[1], encoding="ascii").read().split("\n")
times = sorted(float(l.split("=")[1]) for l in lines if l.strip().startswith("number ="))
grid = g.Grid()
grid.xmax = 200000.0
grid.syll = times
grid.paus = [(0.0, 0.1 + 0.2, ""), (0.1 + 0.2, 1 / 3, "sounding"), (1 / 3, 200000.0, "")]
text = g.textgrid_text(grid)
open(sys.argv[2], "w", encoding="ascii", newline="\n").write(text)
EOF
same "awkward numbers written by Praat" "$work/praat_numbers.TextGrid" "$work/our_numbers.TextGrid"

# The files of a benchmark corpus, when one is given.
if [[ -n "$corpus" ]]; then
  n=0
  for f in "$corpus"/typical/*.TextGrid; do
    resave "corpus file ${f#"$corpus"/}" "$f"
    n=$((n + 1))
    [[ $n -ge 20 ]] && break
  done
  for f in "$corpus"/long1k/*.TextGrid "$corpus"/long10k/*.TextGrid; do
    [[ -f "$f" ]] && resave "corpus file ${f#"$corpus"/}" "$f"
  done
fi

echo "$((checked - failed)) passed, $failed failed"
[[ $failed -eq 0 ]]
