#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs two builds of talvex-cli --agreement over sets of folders and reports each set where
# their exit status, summary (standard output, with the output folder's path replaced), or any
# table or page written differ; also where one build's outputs differ between one thread and
# several, or its tables between a run with --report and one without.
#   bash bench/compare_agreement_builds.sh CLI_A CLI_B SETS_FILE
# SETS_FILE: one set a line, the folders (and any further options) as talvex-cli takes them
# after --agreement FILE, split on blanks; lines starting with # are skipped.
# Exits with 1 when a set differs.
set -uo pipefail
[ "$#" -eq 3 ] || { echo "usage: compare_agreement_builds.sh CLI_A CLI_B SETS_FILE" >&2; exit 2; }
a="$1"; b="$2"; sets="$3"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# One line per output of a run: the exit status and summary first, then each file's md5.
# Arguments: CLI JOBS(a number, or "all" for the default of every hardware thread)
# REPORT(yes|no) ARGS...
run() {
  local cli="$1" jobs="$2" report="$3" out="$tmp/out" status
  shift 3
  rm -rf "$out" && mkdir "$out"
  local extra=()
  [ "$jobs" = all ] || extra=(--jobs "$jobs")
  [ "$report" = yes ] && extra+=(--report "$out/page.html")
  "$cli" "${extra[@]}" --agreement "$out/agreement.csv" "$@" > "$tmp/log" 2> /dev/null
  status=$?
  echo "status $status $(sed "s#$out/#OUT/#g" "$tmp/log" | md5sum | cut -c1-32)"
  (cd "$out" && md5sum -- * 2> /dev/null | sort -k2)
}
# The tables alone (no summary, no page), for comparing a run with --report and one without.
tables() { grep -v -e '^status ' -e ' page.html$'; }

checked=0
differ=0
while IFS= read -r line; do
  [[ -z "$line" || "$line" == \#* ]] && continue
  read -r -a args <<< "$line"
  checked=$((checked + 1))
  bad=""
  for report in no yes; do
    ref="$(run "$a" 1 "$report" "${args[@]}")"
    for jobs in 1 3 all; do
      [ "$(run "$b" "$jobs" "$report" "${args[@]}")" = "$ref" ] || bad+=" B(jobs $jobs, report $report)"
    done
    [ "$(run "$a" 3 "$report" "${args[@]}")" = "$ref" ] || bad+=" A(jobs 3, report $report)"
    [ "$report" = yes ] && { [ "$(tables <<< "$ref")" = "$(tables <<< "$plain")" ] || bad+=" A(tables with --report)"; }
    [ "$report" = no ] && plain="$ref"
  done
  [ "$(run "$b" 3 yes "${args[@]}" | tables)" = "$(tables <<< "$plain")" ] || bad+=" B(tables with --report)"
  if [ -n "$bad" ]; then
    echo "differs:$bad: $line"
    differ=$((differ + 1))
  fi
done < "$sets"
echo "$checked sets, $differ differ"
[ "$differ" -eq 0 ]
