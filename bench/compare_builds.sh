#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs two builds of talvex-cli over every folder below CORPUS and reports each folder where
# their exit status, log (standard output, with the folder's path in it replaced) or
# measures.csv differ. Standard error (the names a run skips) is not compared.
#   bash bench/compare_builds.sh CLI_A CLI_B CORPUS
# A corpus: bench/gen_hostile.py's folders, bench/gen_corpus.py's, examples/ copied.
# Exits with 1 when a folder differs.
set -uo pipefail
[ "$#" -eq 3 ] || { echo "usage: compare_builds.sh CLI_A CLI_B CORPUS" >&2; exit 2; }
a="$1"; b="$2"; corpus="$3"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# One line per run: the exit status, the md5 of the log and of the table.
run() {
  local cli="$1" dir="$2" status
  rm -f "$dir/measures.csv"
  "$cli" "$dir/" > "$tmp/log" 2> /dev/null
  status=$?
  echo "$status $(sed "s#$dir/#DIR/#g" "$tmp/log" | md5sum | cut -c1-32)" \
    "$(md5sum < "$dir/measures.csv" 2>/dev/null | cut -c1-32)"
}
folders=0
differ=0
while IFS= read -r -d '' dir; do
  ls "$dir"/*.TextGrid > /dev/null 2>&1 || continue
  folders=$((folders + 1))
  if [ "$(run "$a" "$dir")" != "$(run "$b" "$dir")" ]; then
    echo "differs: $dir"
    differ=$((differ + 1))
  fi
done < <(find "$corpus" -type d -print0 | sort -z)
echo "$folders folders, $differ differ"
[ "$differ" -eq 0 ]
