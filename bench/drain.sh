#!/usr/bin/env bash
# How fast a terminal takes a long stream: a host on 127.0.0.1 (or, for
# terminals that run a program, `cat`) sends MB megabytes of 80-column text;
# the time is from the start of the terminal until it has taken the last
# byte and ended. Usage:
#   bench/drain.sh [--mb MB] [morvex] [xterm] [pterm]
# morvex runs under Qt's offscreen platform against the host, which ends the
# session after the text; xterm and pterm run `cat` on a private X server.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin="$top/build/bin"
mb=200
if [ "${1:-}" = "--mb" ]; then mb=$2; shift 2; fi
terminals=("$@")
[ ${#terminals[@]} -gt 0 ] || terminals=(morvex xterm pterm)

work=$(mktemp -d "${TMPDIR:-/tmp}/halden-drain.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# The text: numbered lines of 78 characters and CR LF, 80 bytes a line.
line="The quick brown fox jumps over the lazy dog 0123456789 abcdefghijklmnopqrstu"
awk -v l="$line" 'BEGIN { for (i = 0; i < 13108; i++) printf "%06d %s\r\n", i % 1000000, substr(l, 1, 71) }' \
  > "$work/chunk"   # about 1 MB
for _ in $(seq "$mb"); do cat "$work/chunk"; done > "$work/stream.txt"
size=$(stat -c %s "$work/stream.txt")
echo "stream: $size bytes of 80-column lines"

now() { date +%s.%N; }
report() { awk -v s="$2" -v e="$3" -v b="$size" -v n="$1" \
  'BEGIN { t = e - s; printf "%-8s %8.2f s  %8.1f MB/s\n", n, t, b / t / 1e6 }'; }

run_morvex() {
  [ -x "$bin/morvex" ] || { echo "morvex: not built"; return; }
  # The host: the text, then NUL, 57, "1", which ends the session.
  local port=$((20000 + RANDOM % 30000))
  printf '\0009%s' 1 > "$work/end"
  socat "TCP-LISTEN:$port,bind=127.0.0.1,reuseaddr" \
    SYSTEM:"cat '$work/stream.txt' '$work/end'; sleep 30" &
  pids+=($!)
  sleep 0.3
  printf '[main]\nSERVER=127.0.0.1\nPORT=%s\nNO_DALAY=1\nRESTORE_POS=0\nSAVE_POS=0\n' "$port" > "$work/Morva.ini"
  local start end
  start=$(now)
  (cd "$work" && QT_QPA_PLATFORM=offscreen VESTREL_REGISTRY="$work/registry.sqlite" \
     XDG_RUNTIME_DIR="$work" "$bin/morvex" "$work/Morva.ini" >/dev/null 2>&1)
  end=$(now)
  report morvex "$start" "$end"
}

xdisplay=
start_x() {
  [ -n "$xdisplay" ] && return
  exec 9> "$work/displayfd"
  Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/displayfd" ] && break; sleep 0.05; done
  xdisplay=":$(head -1 "$work/displayfd")"
}

run_program_terminal() {
  local name=$1; shift
  command -v "$name" >/dev/null || { echo "$name: not installed"; return; }
  start_x
  local start end
  start=$(now)
  DISPLAY=$xdisplay "$@" >/dev/null 2>&1
  end=$(now)
  report "$name" "$start" "$end"
}

for t in "${terminals[@]}"; do
  case "$t" in
    morvex) run_morvex ;;
    xterm) run_program_terminal xterm xterm -geometry 80x25 -e cat "$work/stream.txt" ;;
    pterm) run_program_terminal pterm pterm -geometry 80x25 -e cat "$work/stream.txt" ;;
    *) echo "unknown terminal: $t" >&2 ;;
  esac
done
