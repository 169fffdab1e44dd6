#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times the report page and the agreement page in headless Chromium, by hand (not in CI):
#
#   bench/page_bench.sh [--runs N] [--before OLD_CLI] [--no-10k] CLI [WORK]
#
# In WORK (default /tmp/page-bench) it generates 2,000 typical files (gen_corpus.py, seed 1),
# 10,000 files (the same five times, hard links) and a second annotator's copy of the 2,000
# (a pause label and a disfluency code changed here and there), then with CLI (and OLD_CLI,
# when given) writes the report over 2,000 and over 10,000 files and the agreement page over
# the 2 x 2,000. Each page is opened N times (default 3) by page_probe.js, the builds taking
# turns, and the medians are printed: the page's size, its first paint, the first frame
# painted with the page's script done ("shown"), the time from a click on a column title to
# the painted frame (sort), from a filter typed to the painted frame, and from following
# the last file's link to its timeline drawn (jump). The ratios printed are of medians of
# the same run: 10,000 against 2,000 files, and CLI against OLD_CLI. On the agreement page, sort
# and filter are those of its tier table (2,000 rows).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
runs=3
before=""
tenk=1
while [[ $# -gt 0 ]]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --before) before=$(realpath "$2"); shift 2 ;;
    --no-10k) tenk=0; shift ;;
    *) break ;;
  esac
done
if [[ $# -lt 1 ]]; then
  echo "usage: page_bench.sh [--runs N] [--before OLD_CLI] [--no-10k] CLI [WORK]" >&2
  exit 2
fi
cli=$(realpath "$1")
work=${2:-/tmp/page-bench}
mkdir -p "$work"

if [[ ! -d "$work/a2000" ]]; then
  python3 "$here/gen_corpus.py" typical --count 2000 --seed 1 --out "$work/a2000.part" >/dev/null
  mv "$work/a2000.part" "$work/a2000"
fi
if [[ $tenk == 1 && ! -d "$work/a10000" ]]; then
  mkdir -p "$work/a10000.part"
  for k in 1 2 3 4 5; do
    for f in "$work"/a2000/*.TextGrid; do
      ln "$f" "$work/a10000.part/k${k}_${f##*/}"
    done
  done
  mv "$work/a10000.part" "$work/a10000"
fi
if [[ ! -d "$work/b2000" ]]; then
  # A second annotator: every sixth silent pause heard as filled, every fifth RP as RF.
  python3 - "$work/a2000" "$work/b2000.part" <<'EOF'
import os, sys
source, target = sys.argv[1], sys.argv[2]
os.makedirs(target, exist_ok=True)
for name in sorted(os.listdir(source)):
    if not name.endswith(".TextGrid"):
        continue
    with open(os.path.join(source, name), encoding="ascii") as f:
        lines = f.read().split("\n")
    seen = {"silent": 0, "RP": 0}
    every = {"silent": 6, "RP": 5}
    changed = {"silent": "fp", "RP": "RF"}
    for i, line in enumerate(lines):
        for word in seen:
            if line.strip() == 'text = "%s"' % word:
                seen[word] += 1
                if seen[word] % every[word] == 0:
                    lines[i] = line.replace('"%s"' % word, '"%s"' % changed[word])
    with open(os.path.join(target, name), "w", encoding="ascii", newline="") as f:
        f.write("\n".join(lines))
EOF
  mv "$work/b2000.part" "$work/b2000"
fi

builds=(new)
[[ -n $before ]] && builds=(old new)
pages=()
for build in "${builds[@]}"; do
  exe=$cli
  [[ $build == old ]] && exe=$before
  "$exe" --report "$work/$build-report2000.html" "$work/a2000" >/dev/null
  pages+=("$build-report2000.html")
  if [[ $tenk == 1 ]]; then
    "$exe" --report "$work/$build-report10000.html" "$work/a10000" >/dev/null
    pages+=("$build-report10000.html")
  fi
  "$exe" --agreement "$work/$build-agreement.csv" --report "$work/$build-agreement2000.html" \
    "$work/a2000" "$work/b2000" >/dev/null
  pages+=("$build-agreement2000.html")
done

results="$work/results.jsonl"
: >"$results"
for ((run = 1; run <= runs; ++run)); do
  for page in "${pages[@]}"; do
    options=(--sort)
    [[ $page == *report* ]] && options=(--sort --jump)
    node "$here/page_probe.js" "$work/$page" "${options[@]}" >>"$results"
    echo "run $run: $page" >&2
  done
done

python3 - "$results" <<'EOF'
import json, statistics, sys
rows = {}
for line in open(sys.argv[1]):
    r = json.loads(line)
    rows.setdefault(r["page"], []).append(r)
keys = ["firstPaint", "shown", "sort", "filter", "jump"]
def median(page, key):
    values = [r[key] for r in rows.get(page, []) if r.get(key) is not None]
    return statistics.median(values) if values else None
def ms(v):
    return "" if v is None else "%.0f ms" % v
print("| page | size | first paint | shown | sort | filter | jump |")
print("|---|---|---|---|---|---|---|")
for page in rows:
    size = rows[page][0]["bytes"] / 1e6
    print("| %s | %.1f MB | %s |" % (page[:-5], size, " | ".join(ms(median(page, k)) for k in keys)))
for build in ("old", "new"):
    a, b = median(build + "-report2000.html", "shown"), median(build + "-report10000.html", "shown")
    if a and b:
        print("%s: shown, 10,000 files / 2,000 files: %.2f" % (build, b / a))
for page in ("report2000", "report10000", "agreement2000"):
    a, b = median("old-" + page + ".html", "shown"), median("new-" + page + ".html", "shown")
    if a and b:
        print("%s: shown, new / old: %.3f" % (page, b / a))
errors = [r["page"] + ": " + r["errors"] for v in rows.values() for r in v if r.get("errors")]
for e in errors:
    print("error:", e)
EOF
