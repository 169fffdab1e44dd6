#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds Talvex Calculator and runs it: the window when a display is
# present, otherwise talvex-cli over the example folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/bin/talvex ]; then
  exec build/bin/talvex
fi
status=0
build/bin/talvex-cli examples/ || status=$?
echo "The table is in $(pwd)/examples/measures.csv"
exit "$status"
