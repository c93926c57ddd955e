#!/usr/bin/env bash
# Sets up, builds and runs every test: the unit and widget tests (offscreen), then the fuzz targets for a
# bounded number of runs. The last line sums up the tests.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$here/scripts/setup.sh"
build_dir=${VANTREL_BUILD_DIR:-"$here/build"}
export QT_QPA_PLATFORM=offscreen
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)" --timeout 300 | tee "$summary"
"$here/fuzz/run.sh"
# ctest's own summary: "100% tests passed, 0 tests failed out of N".
total=$(sed -n 's/.*tests failed out of \([0-9][0-9]*\).*/\1/p' "$summary" | tail -n 1)
failed=$(sed -n 's/.* \([0-9][0-9]*\) tests failed out of.*/\1/p' "$summary" | tail -n 1)
if [ -n "$total" ] && [ -n "$failed" ]; then
    echo "tests: $((total - failed)) passed, $failed failed"
fi
