#!/usr/bin/env bash
# Builds the fuzz targets with clang (tree build-fuzz/) and runs every one of
# them for a share of a bounded time: scripts/fuzz.sh [seconds, default 180].
# The targets run two at a time (FUZZ_JOBS), each for 2 x seconds / targets,
# with a per-input time limit, so the whole run takes about `seconds`.
# New inputs go to build-fuzz/corpus/<target>; a crash, leak, time-out or
# sanitizer report leaves its input in build-fuzz/artifacts/<target>/, prints
# the target's log and fails the script.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-180}
jobs=${FUZZ_JOBS:-2}
dir="$top/build-fuzz"
(cd "$top" && cmake --preset fuzz >/dev/null)
mapfile -t lines < <(grep -v '^$' "$dir/fuzz_targets.txt")
targets=()
for line in "${lines[@]}"; do targets+=("${line%% *}"); done
cmake --build "$dir" -j "${BUILD_JOBS:-8}" --target "${targets[@]}"

share=$(( seconds * jobs / ${#targets[@]} ))
[ "$share" -ge 5 ] || share=5
echo "fuzz: ${#targets[@]} targets, ${share} s each, ${jobs} at a time"

run_one() {
  local name=$1 seeds=$2 max_len=${3:-4096} leaks=${4:-1}
  rm -rf "$dir/artifacts/$name"
  mkdir -p "$dir/corpus/$name" "$dir/artifacts/$name"
  ASAN_OPTIONS=detect_leaks=$leaks:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$dir/bin/$name" -max_total_time="$share" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$dir/artifacts/$name/" \
    "$dir/corpus/$name" "$seeds" > "$dir/artifacts/$name.log" 2>&1
}

failed=()
running=0
pids=()
names=()
for line in "${lines[@]}"; do
  read -r name seeds max_len leaks <<< "$line"
  run_one "$name" "$seeds" "$max_len" "$leaks" &
  pids+=($!)
  names+=("$name")
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then failed+=("${names[$i]}"); fi
done
for name in "${names[@]}"; do
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/artifacts/$name.log" | grep -o '[0-9]*$' || true)
  echo "fuzz: $name: ${runs:-?} inputs"
done
if [ ${#failed[@]} -gt 0 ]; then
  for name in "${failed[@]}"; do
    echo "== fuzz target $name failed:"
    tail -n 60 "$dir/artifacts/$name.log"
  done
  exit 1
fi
