#!/usr/bin/env bash
# Typing latency of the browser terminal (morvex-web) in Debian's chromium,
# headless: a key event in the page to the end of its drawing of the host's
# echo (bench/browser_typing_probe.mjs), against morvex's key press to echoed
# pixels (bench/typing-latency.sh) in the same run, the two taking turns
# round after round; median and p99 over every key. Hosts, gateway and
# browser all run on 127.0.0.1. --out keeps the samples and a screenshot of
# the page after each round.
#
#   bench/browser-typing-latency.sh [--keys 50] [--rounds 3] [--skip-morvex] [--out DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin="$top/build/bin"
keys=50
rounds=3
morvex=1
out=""
while [ $# -gt 0 ]; do
  case "$1" in
    --keys) keys=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --skip-morvex) morvex=0; shift ;;
    --out) out=$(realpath "$2"); shift 2 ;;
    *) echo "usage: $0 [--keys N] [--rounds N] [--skip-morvex] [--out DIR]" >&2; exit 2 ;;
  esac
done

need() { [ -x "$1" ] || command -v "$1" >/dev/null || { echo "$1 is missing: $2" >&2; exit 1; }; }
need node "scripts/setup.sh installs it"
need chromium "scripts/setup.sh installs it"
need "$bin/morvex-web" "build it: scripts/build.sh release"
[ -d "$top/tests/browser/node_modules/puppeteer-core" ] ||
  { echo "puppeteer-core is missing: scripts/setup.sh (npm ci in tests/browser)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/halden-browser-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
out=${out:-$work}
mkdir -p "$out"
rm -f "$out/browser.ms" "$out/morvex.ms"

for round in $(seq "$rounds"); do
  read -r _ med p99 _ < <(node "$top/bench/browser_typing_probe.mjs" "$bin/morvex-web" "$keys" "$out/browser.ms" "$out/typed-$round.png")
  echo "round $round/$rounds: browser median $med ms, p99 $p99 ms" >&2
  if [ "$morvex" = 1 ]; then
    "$top/bench/typing-latency.sh" --terminals morvex --rounds 1 --keys "$keys" --samples-dir "$out" 2>&1 >/dev/null |
      sed "s|^round 1/1|round $round/$rounds|" >&2
  fi
done

. "$top/bench/sample-stats.sh"
echo
echo "typing: key to echo drawn, $keys keys x $rounds rounds each (ms)"
printf "%-10s %8s %8s %8s\n" terminal median p99 keys
sample_row browser "$out/browser.ms"
if [ "$morvex" = 1 ]; then sample_row morvex "$out/morvex.ms"; fi
