#!/usr/bin/env bash
# Builds the fuzz targets with clang (tree build-fuzz/) and runs the host
# stream fuzzer for a bounded time: scripts/fuzz.sh [seconds, default 60],
# then each picture decoder's fuzzer for PICTURE_FUZZ_SECONDS (default 15).
# New inputs it finds go to build-fuzz/corpus; a crash leaves its input in
# build-fuzz/ and fails the script.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
dir="$top/build-fuzz"
CC=clang CXX=clang++ cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHALDEN_FUZZ=ON -DHALDEN_GUI=OFF -DHALDEN_BENCHMARKS=OFF >/dev/null
cmake --build "$dir" --target interpreter_fuzz picture_fuzz_seeds picture_fuzz_jpeg picture_fuzz_qt \
  picture_fuzz_wmf picture_fuzz_emf
mkdir -p "$dir/corpus"
cd "$dir"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$dir/bin/interpreter_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$dir/corpus" "$top/terminal/session/reader/fuzz_seeds"
mkdir -p "$dir/picture_seeds"/{jpeg,qt,wmf,emf}
# Qt's process-wide caches (fonts, the platform) outlive any one input and
# would read as leaks: the picture fuzzers look for crashes, overflows,
# undefined behaviour and hangs.
ASAN_OPTIONS=detect_leaks=0 "$dir/bin/picture_fuzz_seeds" "$dir/picture_seeds"
for decoder in jpeg qt wmf emf; do
  mkdir -p "$dir/picture_corpus/$decoder"
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$dir/bin/picture_fuzz_$decoder" -max_total_time="${PICTURE_FUZZ_SECONDS:-15}" -max_len=65536 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 "$dir/picture_corpus/$decoder" "$dir/picture_seeds/$decoder"
done
