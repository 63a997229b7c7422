#!/usr/bin/env bash
# Builds and runs every test once: under AddressSanitizer and
# UndefinedBehaviorSanitizer, except the longest whole-game replays, which run
# in the optimized build; then a bounded fuzz run of every loader of outside
# files (archives, tables, saves, pictures, sounds, event scripts).
#
# The optimized build's replays keep a few cores busy for minutes, so the
# sanitized build runs beside them at low priority; its output is shown when
# it fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# Starts a build in the background at low priority; `finish NAME` waits for it.
declare -A pids
start() {
    local name=$1
    shift
    nice -n 10 "$@" > "$logs/$name.log" 2>&1 &
    pids[$name]=$!
}
finish() {
    local name=$1
    if ! wait "${pids[$name]}"; then
        cat "$logs/$name.log" >&2
        echo "the $name build failed" >&2
        exit 1
    fi
    tail -n 1 "$logs/$name.log"
}

# Line tables are enough for a failing test's stack trace; full debug
# information would take a third of the build's time. The optimized build
# makes the game, its tools, the replays it runs, the benchmarks and the
# soak (which the benchmarks' figures use); the unit tests are built and run
# sanitized.
cmake -S . -B build -G Ninja -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
cmake --build build -j"$jobs" --target galvorne galvorne-replay galvorne-pack test_road test_kit benchmarks \
    galvorne-soak

# Outside input (data files, archives, saves, pictures, sounds) is read
# everywhere: the tests run sanitized. The same clang build carries the
# fuzz targets (edge coverage is compiled into every library), so the game is
# built twice, not three times.
if command -v clang++-14 > /dev/null 2>&1; then cc=clang-14 cxx=clang++-14; else cc=clang cxx=clang++; fi
cmake -S . -B build-asan -G Ninja -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DGALVORNE_SANITIZE=ON -DGALVORNE_FUZZ=ON -DGALVORNE_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
    -DGALVORNE_FUZZ_COVERAGE="-fsanitize-coverage=inline-8bit-counters,pc-table" > /dev/null
start sanitized cmake --build build-asan -j"$jobs"

# The whole road takes minutes sanitized: it runs there in Japanese alone,
# which takes its CJK texts through the font code, and here in the other
# three languages; the same-seed road twice checks determinism. The
# accelerated road's time goes to the virtual display's GL rasteriser, which
# the sanitizers do not see into; the GPU mask's, draw queue's and text's tests
# draw there too. The display's own libraries, and the bus library SDL asks when
# no display answers, keep blocks to the end that the leak check would name.
# The heap's settings and arenas are glibc's, which the sanitizers replace.
# The road played short of file handles would leave the sanitizers' own
# checks none to open. Every other test runs sanitized.
optimized='RoadReplayTwice|RoadReplay\..*/(English|SimplifiedChinese|TraditionalChinese)|AcceleratedRoad|ShortOfHandlesRoad|^KitHeap$|^KitArenas$|^KitGpu(Mask|Draw|Captures|Text)$|^KitWindow$'
ctest --test-dir build --output-on-failure -j"$jobs" -R "$optimized"
finish sanitized
ctest --test-dir build-asan --output-on-failure -j"$jobs" -E "$optimized"

# Each fuzz target replays its seeds (and the inputs of faults found before),
# then fuzzes for FUZZ_SECONDS (default 20), all targets at once.
FUZZ_DIR="$root/build-asan" FUZZ_BUILD_JOBS="$jobs" tests/fuzz/run.sh --configured "${FUZZ_SECONDS:-20}"
