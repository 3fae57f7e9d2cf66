#!/usr/bin/env bash
# Sets up, builds and runs the main job.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" release
echo "The terminal and its demo host are not built yet; the platform tests run instead."
ctest --test-dir "$top/build" -j "$(nproc)"
