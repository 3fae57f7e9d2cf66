#!/usr/bin/env bash
# Builds the fuzz targets with clang (tree build-fuzz/) and runs the host
# stream fuzzer for a bounded time: scripts/fuzz.sh [seconds, default 60].
# New inputs it finds go to build-fuzz/corpus; a crash leaves its input in
# build-fuzz/ and fails the script.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
dir="$top/build-fuzz"
(cd "$top" && cmake --preset fuzz >/dev/null)
cmake --build "$dir" --target interpreter_fuzz
mkdir -p "$dir/corpus"
cd "$dir"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$dir/bin/interpreter_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$dir/corpus" "$top/terminal/session/reader/fuzz_seeds"
