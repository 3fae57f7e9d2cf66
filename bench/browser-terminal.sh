#!/usr/bin/env bash
# The browser terminal (morvex-web) in Debian's chromium, headless:
#  - typing latency: a key event in the page to the end of its drawing of
#    the host's echo (bench/browser_page_bench.mjs), against morvex's key
#    press to echoed pixels (bench/typing-latency.sh) in the same run, the
#    two taking turns round after round; median and p99 over every key;
#  - a drain of a long stream into one page: the stream's first byte to the
#    terminal's reply to a query sent after it, and to the end of the page's
#    last drawing; a screenshot of the final page is kept.
# Hosts, gateway and browser all run on 127.0.0.1.
#
#   bench/browser-terminal.sh [--keys 50] [--rounds 3] [--drain-mb 20]
#                             [--skip-morvex] [--out DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin="$top/build/bin"
keys=50
rounds=3
drain_mb=20
morvex=1
out=""
while [ $# -gt 0 ]; do
  case "$1" in
    --keys) keys=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --drain-mb) drain_mb=$2; shift 2 ;;
    --skip-morvex) morvex=0; shift ;;
    --out) out=$(realpath "$2"); shift 2 ;;
    *) echo "usage: $0 [--keys N] [--rounds N] [--drain-mb MB] [--skip-morvex] [--out DIR]" >&2; exit 2 ;;
  esac
done

need() { [ -x "$1" ] || command -v "$1" >/dev/null || { echo "$1 is missing: $2" >&2; exit 1; }; }
need node "scripts/setup.sh installs it"
need chromium "scripts/setup.sh installs it"
need "$bin/morvex-web" "build it: scripts/build.sh release"
need "$bin/drain_host" "build it: scripts/build.sh release"
[ -d "$top/tests/browser/node_modules/puppeteer-core" ] ||
  { echo "puppeteer-core is missing: scripts/setup.sh (npm ci in tests/browser)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/halden-browser-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
out=${out:-$work}
mkdir -p "$out"
rm -f "$out/browser.ms" "$out/morvex.ms"

for round in $(seq "$rounds"); do
  read -r _ med p99 _ < <(node "$top/bench/browser_page_bench.mjs" typing "$bin/morvex-web" "$keys" "$out/browser.ms")
  echo "round $round/$rounds: browser median $med ms, p99 $p99 ms" >&2
  if [ "$morvex" = 1 ]; then
    "$top/bench/typing-latency.sh" --terminals morvex --rounds 1 --keys "$keys" --samples-dir "$out" >/dev/null
    echo "round $round/$rounds: morvex done" >&2
  fi
done

"$bin/drain_host" --make text "$drain_mb" "$work/stream"
read -r _ mb reply last frames < <(node "$top/bench/browser_page_bench.mjs" drain "$bin/morvex-web" "$work/stream" "$out/drain.png")

. "$top/bench/sample-stats.sh"
echo
echo "typing: key to echo drawn, $keys keys x $rounds rounds each (ms)"
printf "%-10s %8s %8s %8s\n" terminal median p99 keys
sample_row browser "$out/browser.ms"
[ "$morvex" = 1 ] && sample_row morvex "$out/morvex.ms"
echo
echo "drain into one page: $mb MB of 80-column text"
printf "  reply to the query after the stream: %s s (%.1f MB/s)\n" "$reply" "$(awk -v m="$mb" -v s="$reply" 'BEGIN { print m / s }')"
printf "  the page's last frame drawn:         %s s (%s frames)\n" "$last" "$frames"
[ "$out" = "$work" ] || echo "  screenshot: $out/drain.png"
