#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds Talvex Calculator and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
# The report's page is checked in a real browser, its script by node.
bash scripts/install-deps.sh --build --browser
# The user guide's recipes for reading the table are run with pandas and R.
bash scripts/install-deps.sh --readers
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVEX_WERROR="${TALVEX_WERROR:-OFF}"
cmake --build build
ctest --test-dir build --output-on-failure
