#!/usr/bin/env bash
# Sets up, builds and runs every test: the unit and widget tests (offscreen), the fuzz targets for a
# bounded number of runs, then the whole suite again built with AddressSanitizer (leaks detected) and
# UndefinedBehaviorSanitizer. Fails when a test fails or a sanitizer reports; the last two lines sum up
# the two runs of the suite.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$here/scripts/setup.sh"
build_dir=${VANTREL_BUILD_DIR:-"$here/build"}
sanitize_dir=${VANTREL_SANITIZE_BUILD_DIR:-"$here/build-asan"}
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
scratch=$(mktemp -d)
reports=$(mktemp -d)
trap 'rm -rf "$scratch" "$reports"' EXIT
status=0

# Runs the suite of one build folder, its output also in the file; ctest's own summary there reads
# "100% tests passed, 0 tests failed out of N".
run_suite() {
    ctest --test-dir "$1" --output-on-failure -j"$jobs" --timeout 300 2>&1 | tee "$2" || status=1
}
# "<passed> <failed>" from a suite's output; nothing when ctest gave no summary.
counts() {
    sed -n 's/.* \([0-9][0-9]*\) tests* failed out of \([0-9][0-9]*\).*/\1 \2/p' "$1" | tail -n 1 |
        while read -r failed total; do echo "$((total - failed)) $failed"; done
}

run_suite "$build_dir" "$scratch/tests"
"$here/fuzz/run.sh" || status=1

cmake -S "$here" -B "$sanitize_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_SANITIZE=ON
cmake --build "$sanitize_dir" -j"$jobs"
# AddressSanitizer and LeakSanitizer write their reports to files in a folder anyone may write to, from
# every process the tests start (the application, helpers run as another user, the FUSE server), whose
# output a test may not show. UBSan writes to standard error whatever it is told and stops the process:
# its reports are looked for in the tests' output.
chmod 1777 "$reports"
ASAN_OPTIONS="log_path=$reports/asan${ASAN_OPTIONS:+:$ASAN_OPTIONS}" run_suite "$sanitize_dir" "$scratch/sanitizers"
found=0
for report in "$reports"/*; do
    [ -e "$report" ] || continue
    echo "sanitizer report $(basename "$report"):"
    head -n 80 "$report"
    found=$((found + 1))
done
log="$sanitize_dir/Testing/Temporary/LastTest.log"
if [ -f "$log" ] && grep -q "runtime error:\|ERROR: [A-Za-z]*Sanitizer" "$log"; then
    echo "sanitizer reports in the tests' output:"
    # head may close the pipe before grep is done.
    grep -A 12 "runtime error:\|ERROR: [A-Za-z]*Sanitizer" "$log" | head -n 200 || true
    found=$((found + $(grep -c "runtime error:\|ERROR: [A-Za-z]*Sanitizer" "$log")))
fi

summary() {
    local label=$1 file=$2 extra=$3
    local line
    line=$(counts "$file")
    if [ -z "$line" ]; then
        echo "$label: no summary from ctest$extra"
        status=1
        return
    fi
    read -r passed failed <<<"$line"
    [ "$failed" -eq 0 ] || status=1
    echo "$label: $passed passed, $failed failed$extra"
}
summary tests "$scratch/tests" ""
if [ "$found" -gt 0 ]; then
    status=1
    summary sanitizers "$scratch/sanitizers" ", $found sanitizer reports"
else
    summary sanitizers "$scratch/sanitizers" ""
fi
exit "$status"
