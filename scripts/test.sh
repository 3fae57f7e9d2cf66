#!/usr/bin/env bash
# Sets up, builds and runs every test: a bounded run of every fuzz target
# (FUZZ_SECONDS in all, default 180), the Debian packages built and installed
# into a scratch root, the plain build's tests, then the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer. CTest's summary of the
# sanitizer run is the last thing printed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" release
"$top/scripts/build.sh" asan
jobs=$(nproc)
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
echo "== fuzzing every outside input (${FUZZ_SECONDS:-180} s)"
mkdir -p "$top/build-fuzz"
if ! "$top/scripts/fuzz.sh" "${FUZZ_SECONDS:-180}" > "$top/build-fuzz/fuzz.log" 2>&1; then
  cat "$top/build-fuzz/fuzz.log"
  exit 1
fi
grep '^fuzz:' "$top/build-fuzz/fuzz.log"
echo "== Debian packages"
"$top/scripts/package.sh"
echo "== tests (release)"
ctest --test-dir "$top/build" -j "$jobs" --output-on-failure --timeout 300
echo "== tests (address and undefined-behaviour sanitizers)"
ctest --test-dir "$top/build-asan" -j "$jobs" --output-on-failure --timeout 600
