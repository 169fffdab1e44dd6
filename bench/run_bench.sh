#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Whole-program benchmarks of talvex-cli; docs/performance.md lists the targets and the figures.
#
#     bash bench/run_bench.sh [MODE ...]
#
# Modes (default: all):
#   corpus        generate the benchmark corpus (gen_corpus.py all, seed 1) unless it is there
#   build         configure and build a Release talvex-cli in $BUILD
#   machine       show the load and the busiest processes (a shared machine is noisy)
#   throughput    talvex-cli over the 2,000 typical files vs `cat` of the same files, and vs
#                 talvex_read_baseline (read_baseline.cpp: the same bytes read with the fewest
#                 system calls), warm cache
#   workers       the same run on every hardware thread vs the same build forced to one
#                 (talvex-cli --jobs 1), and two one-thread runs side by side vs one (what the
#                 machine's cores give at that moment; uses a copy of the folder)
#   check         talvex-cli --check over the $TYPICAL typical files vs the run over them, both
#                 on every hardware thread
#   agreement     talvex-cli --agreement over the $TYPICAL typical files and $TYPICAL more of the
#                 same names (generated with seed 2 into $CORPUS/typical-b) vs the run over
#                 the $TYPICAL, both on every hardware thread
#   events        the run with --events over the $TYPICAL typical files vs the run alone, both
#                 on every hardware thread; the same over the 100k- and 1M-item recordings
#                 (growth), and the peak memory of the 1M-item run with --events
#   agreement3    the same with a third folder of the same names (seed 3, $CORPUS/typical-c)
#   praat         the same run vs Praat only reading the files (bench/read.praat)
#   growth        one long recording of 1k, 10k, 100k and 1M items: time per size, growth ratios
#   memory        peak resident memory of the 1M-item run vs that file's size, and of the run
#                 over the typical files on every hardware thread and on one
#   window        the same run through the window's start button (headless, offscreen) vs
#                 talvex-cli, over the 2,000 typical files and over 10,000 more (generated
#                 into $CORPUS/typical10k); builds the window in $BUILD-ui
#   tables        write bench/tables.md5: the md5 of each corpus's measures.csv (and inputs)
#   check-tables  run twice, check the tables are the same each time and as in bench/tables.md5,
#                 and that the tables and logs on every hardware thread are those on one
#   all           corpus build machine throughput workers check agreement praat growth memory
#                 check-tables
#
# Environment: BUILD (default /tmp/benchbuild), CORPUS (default /tmp/talvex-bench-corpus),
# PAIRS (rounds of the alternated timings; default 7, Praat 5), TYPICAL (default 2000).
# Timings alternate the commands (A B A B ...) after one warm-up round and quote medians; see
# abtime.py. Tools: python3, praat_nogui (Debian package praat), /usr/bin/time (package time).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
BUILD="${BUILD:-/tmp/benchbuild}"
CORPUS="${CORPUS:-/tmp/talvex-bench-corpus}"
PAIRS="${PAIRS:-7}"
TYPICAL="${TYPICAL:-2000}"
cli="$BUILD/bin/talvex-cli"
sizes=(long1k long10k long100k long1m)

say() { printf '\n## %s\n' "$*"; }

corpus() {
  local stamp
  stamp="$(md5sum <"$here/gen_corpus.py" | cut -d' ' -f1) typical=$TYPICAL seed=1"
  if [[ -f "$CORPUS/.generated" && "$(cat "$CORPUS/.generated")" == "$stamp" ]]; then
    echo "corpus up to date in $CORPUS"
    return
  fi
  say "generating the corpus in $CORPUS"
  if [[ -e "$CORPUS" && ! -f "$CORPUS/.generated" && -n "$(ls -A "$CORPUS")" ]]; then
    echo "$CORPUS holds files that this script did not write; choose another CORPUS" >&2
    exit 2
  fi
  rm -rf "$CORPUS"
  python3 "$here/gen_corpus.py" all --out "$CORPUS" --typical "$TYPICAL" --seed 1
  echo "$stamp" > "$CORPUS/.generated"
  du -sh "$CORPUS"/*
}

build() {
  say "building $cli (Release)"
  if [[ ! -f "$BUILD/CMakeCache.txt" ]]; then
    cmake -S "$root" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVEX_WITH_UI=OFF \
      -DTALVEX_WITH_TESTS=OFF -DTALVEX_WITH_BENCH=ON
  fi
  ninja -C "$BUILD" talvex-cli talvex_read_baseline
}

machine() {
  say "machine"
  echo "cores: $(nproc); $(uptime)"
  top -bn1 -o %CPU | sed -n '7,12p'
}

throughput() {
  say "talvex-cli over $TYPICAL typical files vs reading the same bytes (warm cache)"
  echo "bytes: $(cat "$CORPUS"/typical/*.TextGrid | wc -c)"
  python3 "$here/abtime.py" --runs "$PAIRS" --ratio cli/cat --ratio cli/read \
    "cli=$cli $CORPUS/typical" \
    "cat=cat $CORPUS/typical/*.TextGrid" \
    "read=$BUILD/bin/talvex_read_baseline $CORPUS/typical"
}

workers() {
  say "talvex-cli over $TYPICAL typical files: every hardware thread ($(nproc)) vs one"
  # What the machine gives at this moment: two one-thread runs side by side, over the folder
  # and a copy of it, against one (two/one is 1.0 when two cores do twice the work of one).
  # The pool cannot beat one/pool = 2 / (two/one) by more than the serial start of a run.
  local copy="$CORPUS/typical-copy"
  if [[ ! -d "$copy" ]]; then
    mkdir -p "$copy"
    cp "$CORPUS"/typical/*.TextGrid "$copy/"
  fi
  python3 "$here/abtime.py" --runs "$PAIRS" --ratio one/pool --ratio two/one \
    "pool=$cli $CORPUS/typical" \
    "one=$cli --jobs 1 $CORPUS/typical" \
    "two=sh -c '$cli --jobs 1 $CORPUS/typical & $cli --jobs 1 $copy; wait'"
}

check() {
  say "talvex-cli --check over $TYPICAL typical files vs the run over them"
  python3 "$here/abtime.py" --runs "$PAIRS" --ratio check/run \
    "run=$cli $CORPUS/typical" \
    "check=$cli --check $CORPUS/typical"
}

agreement() {
  say "talvex-cli --agreement over 2 x $TYPICAL typical files vs the run over $TYPICAL"
  # Annotator B's folder: the same names, generated with another seed, so that the two
  # annotations of a response differ as two annotators' would (and more).
  local other="$CORPUS/typical-b"
  if [[ ! -f "$other/.generated" || "$(cat "$other/.generated")" != "typical=$TYPICAL seed=2" ]]; then
    rm -rf "$other"
    python3 "$here/gen_corpus.py" typical --count "$TYPICAL" --seed 2 --out "$other"
    echo "typical=$TYPICAL seed=2" > "$other/.generated"
  fi
  python3 "$here/abtime.py" --runs "$PAIRS" --ratio agreement/run \
    "run=$cli $CORPUS/typical" \
    "agreement=$cli --agreement $CORPUS/agreement.csv $CORPUS/typical $other"
}

events() {
  say "talvex-cli --events over $TYPICAL typical files vs the run alone"
  local out="$CORPUS/events.csv"
  python3 "$here/abtime.py" --runs "$PAIRS" --ratio events/run \
    "run=$cli $CORPUS/typical" \
    "events=$cli --events $out $CORPUS/typical"
  say "--events over the 100k- and 1M-item recordings, and the runs alone"
  python3 "$here/abtime.py" --runs "$PAIRS" --ratio ev1m/ev100k --ratio ev1m/run1m \
    --ratio ev100k/run100k \
    "run100k=$cli $CORPUS/long100k" "ev100k=$cli --events $out $CORPUS/long100k" \
    "run1m=$cli $CORPUS/long1m" "ev1m=$cli --events $out $CORPUS/long1m"
  say "peak memory of the 1,000,000-item run with --events"
  local kb peak=0
  for _ in 1 2 3; do
    kb=$(peak_kb "$CORPUS/long1m" --events "$out")
    (( kb > peak )) && peak=$kb
  done
  echo "--events: Maximum resident set size $peak kB (the most of three runs)"
  rm -f "$out"
}

agreement3() {
  say "talvex-cli --agreement over 3 x $TYPICAL typical files vs the run over $TYPICAL"
  # Annotators B and C: the same names, generated with seeds 2 and 3.
  local seed folder
  for seed in 2 3; do
    folder="$CORPUS/typical-$( ((seed == 2)) && echo b || echo c)"
    if [[ ! -f "$folder/.generated" || "$(cat "$folder/.generated")" != "typical=$TYPICAL seed=$seed" ]]; then
      rm -rf "$folder"
      python3 "$here/gen_corpus.py" typical --count "$TYPICAL" --seed "$seed" --out "$folder"
      echo "typical=$TYPICAL seed=$seed" > "$folder/.generated"
    fi
  done
  python3 "$here/abtime.py" --runs "$PAIRS" --ratio agreement3/run \
    "run=$cli $CORPUS/typical" \
    "agreement3=$cli --agreement $CORPUS/agreement3.csv $CORPUS/typical $CORPUS/typical-b $CORPUS/typical-c"
}

praat() {
  say "talvex-cli vs Praat only reading the same $TYPICAL files"
  python3 "$here/abtime.py" --runs "${PRAAT_PAIRS:-5}" --ratio praat/cli \
    "cli=$cli $CORPUS/typical" \
    "praat=praat_nogui --run $here/read.praat $CORPUS/typical"
}

growth() {
  say "one long recording at each size (items in all five tiers)"
  local args=()
  for s in "${sizes[@]}"; do
    echo "$s: $(wc -c < "$CORPUS/$s/recording.TextGrid") bytes"
    args+=("$s=$cli $CORPUS/$s")
  done
  python3 "$here/abtime.py" --runs "$PAIRS" --ratio long10k/long1k --ratio long100k/long10k \
    --ratio long1m/long100k "${args[@]}"
}

memory() {
  say "peak memory of the 1,000,000-item run"
  local file="$CORPUS/long1m/recording.TextGrid" size kb peak=0
  size=$(wc -c < "$file")
  for _ in 1 2 3; do
    kb=$(peak_kb "$CORPUS/long1m")
    echo "Maximum resident set size: $kb kB"
    (( kb > peak )) && peak=$kb
  done
  python3 - "$size" "$peak" <<'EOF'
import sys
size, peak_kb = int(sys.argv[1]), int(sys.argv[2])
peak = peak_kb * 1024
limit = 3 * size + 30 * 1024 * 1024
print("file %.1f MB, peak RSS %.1f MB: %.2f x the file; limit 3 x file + 30 MB = %.1f MB: %s"
      % (size / 2**20, peak / 2**20, peak / size, limit / 2**20, "met" if peak <= limit else "NOT met"))
EOF
  say "peak memory of the run over $TYPICAL typical files, every hardware thread vs one"
  local jobs
  for jobs in "$(nproc)" 1; do
    peak=0
    for _ in 1 2 3; do
      kb=$(peak_kb "$CORPUS/typical" --jobs "$jobs")
      (( kb > peak )) && peak=$kb
    done
    echo "--jobs $jobs: Maximum resident set size $peak kB (the most of three runs)"
  done
}

# The peak resident memory in kB of talvex-cli over the folder $1, with the options after it.
peak_kb() {
  local dir="$1"
  shift
  /usr/bin/time -v "$cli" "$@" "$dir" 2>&1 >/dev/null |
    awk -F': ' '/Maximum resident set size/ {print $2}'
}

window() {
  local ui="$BUILD-ui"
  say "building the window's run in $ui (Release)"
  if [[ ! -f "$ui/CMakeCache.txt" ]]; then
    cmake -S "$root" -B "$ui" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVEX_WITH_UI=ON \
      -DTALVEX_WITH_TESTS=OFF -DTALVEX_WITH_BENCH=ON
  fi
  ninja -C "$ui" talvex-cli talvex_window_run
  if [[ ! -f "$CORPUS/typical10k/.generated" ]]; then
    python3 "$here/gen_corpus.py" typical --count 10000 --seed 2 --out "$CORPUS/typical10k"
    touch "$CORPUS/typical10k/.generated"
  fi
  local d files
  for d in typical typical10k; do
    files=("$CORPUS/$d"/*.TextGrid)
    say "the window's run vs talvex-cli over ${#files[@]} files"
    QT_QPA_PLATFORM=offscreen python3 "$here/abtime.py" --runs "$PAIRS" --ratio window/cli \
      "cli=$ui/bin/talvex-cli $CORPUS/$d" \
      "window=$ui/bin/talvex_window_run $CORPUS/$d"
  done
}

# The md5 of every corpus's measures.csv, then of its inputs, in md5sum's layout. The rows
# follow the order in which the folder lists its files, which differs between file systems,
# so a table is summed with its heading first and its rows sorted.
table_sums() {
  local d
  for d in typical "${sizes[@]}"; do
    "$cli" "$CORPUS/$d" >/dev/null
    { head -n 1 "$CORPUS/$d/measures.csv"; tail -n +2 "$CORPUS/$d/measures.csv" | LC_ALL=C sort; } |
      md5sum | sed "s|-\$|$d/measures.csv (rows sorted)|"
  done
  for d in typical "${sizes[@]}"; do
    (cd "$CORPUS" && cat "$d"/*.TextGrid | md5sum | sed "s|-\$|$d/*.TextGrid|")
  done
}

tables() {
  say "writing $here/tables.md5"
  table_sums > "$here/tables.md5"
  cat "$here/tables.md5"
}

check_tables() {
  say "tables: deterministic, and as in bench/tables.md5"
  local first second
  first="$(table_sums)"
  second="$(table_sums)"
  if [[ "$first" != "$second" ]]; then
    echo "the tables differ between two runs:"
    diff <(echo "$first") <(echo "$second") || true
    return 1
  fi
  echo "two runs gave the same tables"
  if [[ -f "$here/tables.md5" ]]; then
    if diff <(echo "$first") "$here/tables.md5"; then
      echo "same as bench/tables.md5"
    else
      echo "DIFFERENT from bench/tables.md5 (lines with < are this build's)"
      return 1
    fi
  else
    echo "no bench/tables.md5 yet: run this script with the mode tables"
  fi
  # Unsorted, with the logs: the run on every hardware thread against the run on one.
  local d tmp status=0
  tmp="$(mktemp -d)"
  for d in typical "${sizes[@]}"; do
    "$cli" --jobs 1 "$CORPUS/$d" > "$tmp/one.log"
    cp "$CORPUS/$d/measures.csv" "$tmp/one.csv"
    "$cli" "$CORPUS/$d" > "$tmp/all.log"
    if cmp -s "$tmp/one.log" "$tmp/all.log" && cmp -s "$tmp/one.csv" "$CORPUS/$d/measures.csv"; then
      echo "$d: the same table and log on $(nproc) threads as on one"
    else
      echo "$d: the table or the log DIFFERS between $(nproc) threads and one"
      status=1
    fi
  done
  rm -rf "$tmp"
  return "$status"
}

modes=("$@")
[[ ${#modes[@]} -eq 0 ]] && modes=(all)
for m in "${modes[@]}"; do
  case "$m" in
    all) corpus; build; machine; throughput; workers; check; agreement; praat; growth; memory; check_tables; machine ;;
    corpus | build | machine | throughput | workers | check | agreement | agreement3 | events | praat | growth | memory | window | tables) "$m" ;;
    check-tables) check_tables ;;
    *) echo "unknown mode $m" >&2; exit 2 ;;
  esac
done
