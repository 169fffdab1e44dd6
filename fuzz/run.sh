#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets with clang and runs each for the given number of seconds (default 60),
# starting from the seeds and the format's dictionary. A finding stops the run with status 1 and
# leaves its input as crash-* in the working corpus folder. The seeds: the files Praat wrote for
# the tests (tests/data/praat), the worked example (fuzz/seeds) and, for the reader, the
# examples.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
bash scripts/install-deps.sh --build --fuzz
seeds=(tests/data/praat fuzz/seeds)
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTALVEX_FUZZ=ON -DTALVEX_WITH_UI=OFF -DTALVEX_WITH_TESTS=OFF
cmake --build build-fuzz
corpus=build-fuzz/corpus
mkdir -p "$corpus/tier_reader" "$corpus/number_format" "$corpus/byte_scan" \
  "$corpus/annotation_slips"
build-fuzz/bin/tier_reader_fuzz -max_total_time="$seconds" -max_len=16384 -timeout=10 \
  -dict=fuzz/textgrid.dict -artifact_prefix="$corpus/" "$corpus/tier_reader" "${seeds[@]}" examples
build-fuzz/bin/number_format_fuzz -max_total_time="$((seconds / 4 + 1))" \
  -artifact_prefix="$corpus/" "$corpus/number_format"
build-fuzz/bin/byte_scan_fuzz -max_total_time="$((seconds / 4 + 1))" -max_len=4096 \
  -dict=fuzz/textgrid.dict -artifact_prefix="$corpus/" "$corpus/byte_scan" "${seeds[@]}"
build-fuzz/bin/annotation_slips_fuzz -max_total_time="$((seconds / 2 + 1))" -max_len=16384 \
  -timeout=10 -dict=fuzz/textgrid.dict -artifact_prefix="$corpus/" "$corpus/annotation_slips" \
  "${seeds[@]}" examples
