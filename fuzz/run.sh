#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded number of runs from its seed folder
# (fuzz/seeds/<target>/).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
shopt -s nullglob
targets=("$here"/fuzz_*.cpp)
if [ ${#targets[@]} -eq 0 ]; then
    echo "fuzz: no targets"
    exit 0
fi
build="${VANTREL_FUZZ_BUILD_DIR:-$here/../build-fuzz}"
CC=clang-14 CXX=clang++-14 cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" -j"$(nproc)"
runs=${VANTREL_FUZZ_RUNS:-20000}
for t in "${targets[@]}"; do
    name=$(basename "$t" .cpp)
    corpus=$(mktemp -d)
    seeds=()
    [ -d "$here/seeds/$name" ] && seeds=("$here/seeds/$name")
    echo "fuzz: $name ($runs runs)"
    "$build/$name" -runs="$runs" -max_total_time=60 "$corpus" "${seeds[@]}" >"$corpus.log" 2>&1 || {
        tail -n 40 "$corpus.log"
        echo "fuzz: $name FAILED"
        exit 1
    }
    rm -rf "$corpus" "$corpus.log"
done
echo "fuzz: all targets ran clean"
