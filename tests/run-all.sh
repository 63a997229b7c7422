#!/usr/bin/env bash
# Builds and runs every test: the main build, the same tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a bounded fuzz run of
# the archive reader.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

cmake -S . -B build -G Ninja
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# Outside input (data files, archives, saves, pictures, sounds) is read
# everywhere: run every test again sanitized.
cmake -S . -B build-asan -G Ninja -DGALVORNE_SANITIZE=ON -DGALVORNE_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs"

FUZZ_DIR="$root/build-fuzz" tests/fuzz/run.sh "${FUZZ_SECONDS:-60}"
