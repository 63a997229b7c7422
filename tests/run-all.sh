#!/usr/bin/env bash
# Builds and runs every test: the main build, the same tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a bounded fuzz run of
# every loader of outside files (archives, tables, saves, pictures, sounds,
# event scripts).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

cmake -S . -B build -G Ninja
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# Outside input (data files, archives, saves, pictures, sounds) is read
# everywhere: run the tests again sanitized.
cmake -S . -B build-asan -G Ninja -DGALVORNE_SANITIZE=ON -DGALVORNE_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
cmake --build build-asan -j"$jobs"
# The same-seed road twice checks determinism, which the main run does. The
# whole road is long sanitized: it runs here in Japanese alone, which takes
# its CJK texts through the font code; the main run plays all four languages.
ctest --test-dir build-asan --output-on-failure -j"$jobs" \
    -E 'RoadReplayTwice|RoadReplay\..*/(English|SimplifiedChinese|TraditionalChinese)'

# Each fuzz target replays its seeds (and the inputs of faults found before),
# then fuzzes for FUZZ_SECONDS (default 20) with one process.
FUZZ_DIR="$root/build-fuzz" FUZZ_BUILD_JOBS="$jobs" tests/fuzz/run.sh "${FUZZ_SECONDS:-20}"
