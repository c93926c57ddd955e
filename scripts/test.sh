#!/usr/bin/env bash
# Sets up, builds and runs every test: the unit and widget tests (offscreen), then the fuzz targets for a
# bounded number of runs.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$here/scripts/setup.sh"
build_dir=${VANTREL_BUILD_DIR:-"$here/build"}
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)" --timeout 300
"$here/fuzz/run.sh"
