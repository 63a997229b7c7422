#!/bin/sh
# Builds the archive reader's fuzz target with clang (apart from the main
# build), makes a seed corpus with the packer, and fuzzes for a bounded time.
#   tests/fuzz/run.sh [seconds]        (default 60)
# Environment: CXX (default clang++-14 or clang++), GALVORNE_ARCHIVE_KEY
# (default: the one in CMakeLists.txt), FUZZ_DIR (default build-fuzz).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-60}
out=${FUZZ_DIR:-$root/build-fuzz}
if [ -z "${CXX:-}" ]; then
    if command -v clang++-14 >/dev/null 2>&1; then CXX=clang++-14; else CXX=clang++; fi
fi
key=${GALVORNE_ARCHIVE_KEY:-$(sed -n 's/^set(GALVORNE_ARCHIVE_KEY "\([^"]*\)".*/\1/p' "$root/CMakeLists.txt")}
[ -n "$key" ] || { echo "run.sh: no archive key string found" >&2; exit 1; }

mkdir -p "$out/corpus" "$out/seeds"
reader="$root/files/archive.cpp $root/files/archive_file.cpp $root/files/archive_key.cpp $root/files/lz.cpp $root/files/game_path.cpp"
flags="-std=c++20 -O1 -g -I$root -DGALVORNE_ARCHIVE_KEY=\"$key\""

# shellcheck disable=SC2086
$CXX $flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    "$here/archive_fuzz.cpp" $reader -o "$out/archive_fuzz"
# shellcheck disable=SC2086
$CXX $flags "$root/tools/pack/pack.cpp" $reader "$root/files/archive_writer.cpp" -o "$out/galvorne-pack"

# Seeds: small trees packed by the packer.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/t1" "$work/t2/gadget/deep" "$work/t3/Empty"
printf 'id\tname\r\n1\tone\r\n' > "$work/t1/Talk.txt"
i=0
while [ $i -lt 200 ]; do printf '%d\tline of a table\r\n' $((i % 7)); i=$((i + 1)); done > "$work/t2/gadget/Talk.txt"
head -c 700 /dev/urandom > "$work/t2/gadget/deep/noise.bin"
: > "$work/t2/empty.txt"
for t in t1 t2 t3; do "$out/galvorne-pack" pack "$work/$t" "$out/seeds/$t.dat"; done

"$out/archive_fuzz" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
    -artifact_prefix="$out/" "$out/corpus" "$out/seeds"
