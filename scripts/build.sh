#!/usr/bin/env bash
# Configures and builds one tree with its preset (CMakePresets.json):
# scripts/build.sh [release|asan]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
case "$kind" in
  release|asan) ;;
  *) echo "usage: $0 [release|asan]" >&2; exit 2 ;;
esac
cd "$top"
cmake --preset "$kind" >/dev/null
cmake --build --preset "$kind" -j "$(nproc)"
