#!/usr/bin/env bash
# Typing latency, side by side under one private X server: the time from an
# X key press (XTest) to the echoed character's pixels in the terminal's
# window (the X server's first damage of it). morvex gets its echo from a
# host on 127.0.0.1; the peers run `stty raw -echo; cat`, so their echo
# comes from the pseudo-terminal. The terminals take turns, round after
# round; the median and p99 are over every key of every round.
#
#   bench/typing-latency.sh [--keys 50] [--rounds 3] [--scale 1]
#                           [--terminals "morvex xterm pterm alacritty st"]
#                           [--morvex PATH] [--samples-dir DIR]
#
# --scale 2 runs morvex with QT_SCALE_FACTOR=2 and the peers with fonts of
# twice the size (alacritty with its own scale factor 2). --samples-dir
# keeps each terminal's times (ms, one a line) in DIR/TERMINAL.ms, added to
# what is there (bench/browser-typing-latency.sh takes morvex's from it).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin="$top/build/bin"
keys=50
rounds=3
scale=1
terminals="morvex xterm pterm alacritty st"
morvex="$bin/morvex"
samples=""
while [ $# -gt 0 ]; do
  case "$1" in
    --keys) keys=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --scale) scale=$2; shift 2 ;;
    --terminals) terminals=$2; shift 2 ;;
    --morvex) morvex=$2; shift 2 ;;
    --samples-dir) samples=$(realpath "$2"); shift 2 ;;
    *) echo "usage: $0 [--keys N] [--rounds N] [--scale 1|2] [--terminals LIST] [--morvex PATH] [--samples-dir DIR]" >&2; exit 2 ;;
  esac
done
case "$scale" in 1|2) ;; *) echo "--scale is 1 or 2" >&2; exit 2 ;; esac
# morvex runs from its work folder.
morvex=$(realpath "$morvex")

need() { command -v "$1" >/dev/null || { echo "$1 is missing: $2" >&2; exit 1; }; }
need Xvfb "scripts/setup.sh installs it"
need "$bin/typing_probe" "build it: scripts/build.sh release (needs libxdamage-dev)"
available=""
for t in $terminals; do
  case "$t" in
    morvex) [ -x "$morvex" ] || { echo "morvex is not built: scripts/build.sh release" >&2; exit 1; } ;;
    xterm|pterm|alacritty|st)
      command -v "$t" >/dev/null || { echo "typing-latency: $t is not installed, left out (scripts/setup.sh --bench)" >&2; continue; } ;;
    *) echo "unknown terminal: $t" >&2; exit 2 ;;
  esac
  available+=" $t"
done

. "$top/scripts/private-x.sh"
work_folder halden-typing
samples=${samples:-$work}
start_private_x 1920x1200

font=$((10 * scale))
echo_cat='stty raw -echo; printf "\033[H\033[2J"; exec cat'

key='Software\Vestrel\Morva\ver_5.4\MorvaWindow'
"$bin/vestrel-reg" set "$key" Left 0 >/dev/null
"$bin/vestrel-reg" set "$key" Top 0 >/dev/null
"$bin/vestrel-reg" set "$key" Right 900 >/dev/null
"$bin/vestrel-reg" set "$key" Bottom 600 >/dev/null
"$bin/vestrel-reg" set "$key" showCmd 1 >/dev/null

run_morvex() {
  rm -f "$work/port"
  "$bin/typing_probe" --window "Morvex 5.4 to" --keys "$keys" --echo-port-file "$work/port" --samples "$samples/morvex.ms" \
    > "$work/probe.out" &
  local probe=$!
  for _ in $(seq 500); do [ -s "$work/port" ] && break; sleep 0.02; done
  printf '[main]\nSERVER=127.0.0.1\nPORT=%s\nNO_DALAY=1\nRESTORE_POS=1\nSAVE_POS=0\n' "$(cat "$work/port")" > "$work/Morva.ini"
  local scaled=()
  [ "$scale" = 1 ] || scaled=(env QT_SCALE_FACTOR="$scale")
  (cd "$work" && exec "${scaled[@]}" "$morvex" "$work/Morva.ini" >/dev/null 2>"$work/morvex.err") &
  local term=$!
  if ! wait "$probe"; then
    kill -0 "$term" 2>/dev/null || { wait "$term"; echo "morvex ended with status $?:" >&2; cat "$work/morvex.err" >&2; }
    kill "$term" 2>/dev/null
    echo "morvex: the probe failed" >&2
    exit 1
  fi
  kill "$term" 2>/dev/null || true
  wait "$term" 2>/dev/null || true
}

run_peer() {  # terminal
  local cmd=()
  case "$1" in
    xterm) cmd=(xterm -T typing-xterm -geometry 80x24 -fa "Liberation Mono" -fs "$font" -e sh -c "$echo_cat") ;;
    pterm) cmd=(pterm -title typing-pterm -geometry 80x24 -fn "client:Liberation Mono $font" -e sh -c "$echo_cat") ;;
    alacritty) cmd=(env WINIT_X11_SCALE_FACTOR="$scale" alacritty --title typing-alacritty -e sh -c "$echo_cat") ;;
    st) cmd=(st -t typing-st -f "Liberation Mono:size=$font" -e sh -c "$echo_cat") ;;
  esac
  "${cmd[@]}" >/dev/null 2>&1 &
  local term=$!
  "$bin/typing_probe" --window "typing-$1" --keys "$keys" --samples "$samples/$1.ms" > "$work/probe.out" ||
    { kill "$term" 2>/dev/null; echo "$1: the probe failed" >&2; exit 1; }
  kill "$term" 2>/dev/null || true
  wait "$term" 2>/dev/null || true
}

for round in $(seq "$rounds"); do
  for t in $available; do
    if [ "$t" = morvex ]; then run_morvex; else run_peer "$t"; fi
    read -r _ med p99 _ < "$work/probe.out"
    echo "round $round/$rounds: $t median $med ms, p99 $p99 ms" >&2
  done
done

echo
echo "key press to echoed pixels, scale $scale: $keys keys x $rounds rounds each (ms)"
printf "%-10s %8s %8s %8s\n" terminal median p99 keys
. "$top/bench/sample-stats.sh"
for t in $available; do sample_row "$t" "$samples/$t.ms"; done
