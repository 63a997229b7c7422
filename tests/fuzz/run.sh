#!/bin/sh
# Builds the fuzz targets with clang apart from the main build (ASan, UBSan
# and libFuzzer over the game's own libraries), then runs the targets side by
# side for a bounded time: the seeds in tests/fuzz/seeds/<target>/ (sample data
# and the inputs of faults found before) are replayed first, then fuzzed.
#   tests/fuzz/run.sh [seconds-per-target] [target...]
#   tests/fuzz/run.sh --build-only [target...]
#   tests/fuzz/run.sh --configured [seconds-per-target] [target...]
# --configured builds and runs the targets of FUZZ_DIR as it is already
# configured (clang, GALVORNE_FUZZ=ON, GALVORNE_SANITIZE=ON), such as the
# sanitized test build, instead of configuring a build of their own.
# Targets: archive_fuzz table_fuzz save_fuzz picture_fuzz sound_fuzz event_fuzz (all by
# default); 30 seconds each by default. Each target's output goes to
# FUZZ_DIR/<target>.log and is shown when the target stops.
# Environment: CC and CXX (default clang-14/clang++-14, else clang/clang++),
# FUZZ_DIR (default build-fuzz), FUZZ_BUILD_JOBS (default nproc),
# FUZZ_FLAGS (more libFuzzer flags, e.g. "-jobs=3 -workers=3"). Paths given to
# a target by hand must be absolute: the targets change their working folder.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build_only=0
configured=0
if [ "${1:-}" = --build-only ]; then build_only=1; shift; fi
if [ "${1:-}" = --configured ]; then configured=1; shift; fi
seconds=${1:-30}
[ $# -gt 0 ] && shift
targets=${*:-archive_fuzz table_fuzz save_fuzz picture_fuzz sound_fuzz event_fuzz}
out=${FUZZ_DIR:-$root/build-fuzz}
if [ -z "${CXX:-}" ]; then
    if command -v clang++-14 >/dev/null 2>&1; then CXX=clang++-14; CC=clang-14; else CXX=clang++; CC=clang; fi
fi
CC=${CC:-clang}

if [ $configured = 1 ]; then
    if ! grep -q '^GALVORNE_FUZZ:BOOL=ON' "$out/CMakeCache.txt" 2>/dev/null; then
        echo "$out is not a build configured with GALVORNE_FUZZ=ON" >&2
        exit 1
    fi
else
    # shellcheck disable=SC2086
    cmake -S "$root" -B "$out" -G Ninja -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$CXX" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGALVORNE_FUZZ=ON -DGALVORNE_SANITIZE=ON \
        -DGALVORNE_TESTS=OFF -DGALVORNE_BENCH=OFF >/dev/null
fi
# shellcheck disable=SC2086
cmake --build "$out" -j"${FUZZ_BUILD_JOBS:-$(nproc)}" --target $targets galvorne-pack
[ $build_only = 1 ] && exit 0

# The archive reader's extra seeds: small trees packed by the packer.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out/seeds/archive_fuzz" "$work/t1" "$work/t2/gadget/deep" "$work/t3/Empty"
printf 'id\tname\r\n1\tone\r\n' > "$work/t1/Talk.txt"
i=0
while [ $i -lt 200 ]; do printf '%d\tline of a table\r\n' $((i % 7)); i=$((i + 1)); done > "$work/t2/gadget/Talk.txt"
head -c 700 /dev/urandom > "$work/t2/gadget/deep/noise.bin"
: > "$work/t2/empty.txt"
for t in t1 t2 t3; do "$out/game/galvorne-pack" pack "$work/$t" "$out/seeds/archive_fuzz/$t.dat"; done

# The targets work in a folder of their own below TMPDIR: a memory-backed one
# when there is one, as the save target writes and syncs files for each input.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then TMPDIR=/dev/shm; export TMPDIR; fi

# libvorbisfile's own leak on a damaged stream is suppressed there (see the file).
LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export LSAN_OPTIONS UBSAN_OPTIONS

pids=
for t in $targets; do
    case $t in
        table_fuzz | event_fuzz) max_len=16384 ;;
        save_fuzz) max_len=4096 ;;
        picture_fuzz | sound_fuzz) max_len=32768 ;;
        *) max_len=65536 ;;
    esac
    mkdir -p "$out/corpus/$t" "$out/seeds/$t"
    # shellcheck disable=SC2086
    "$out/tests/fuzz/$t" -max_total_time="$seconds" -max_len=$max_len -rss_limit_mb=2560 \
        -timeout=30 -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$out/$t-" \
        ${FUZZ_FLAGS:-} "$out/corpus/$t" "$here/seeds/$t" "$out/seeds/$t" > "$out/$t.log" 2>&1 &
    pids="$pids $!"
done

# shellcheck disable=SC2086
set -- $pids
failed=
for t in $targets; do
    pid=$1
    shift
    echo "== $t: $seconds s"
    if wait "$pid"; then
        grep -E '^(INFO: seed corpus|Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$out/$t.log" || true
    else
        cat "$out/$t.log"
        failed="$failed $t"
    fi
done
if [ -n "$failed" ]; then
    echo "fuzzing found a fault in:$failed (inputs: $out/<target>-*)" >&2
    exit 1
fi
