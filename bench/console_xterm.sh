#!/usr/bin/env bash
# morva inside xterm on a private X server against `cat` of the same bytes
# inside the same xterm, in one run: the time from the start of xterm until
# the whole stream has been taken and the terminal has ended. Two streams:
#   drain  MB megabytes of 80-column lines (plain text, scrolling);
#   dense  a command-dense stream (cursor moves, attributes, line clears,
#          scrolls of a region: the host's extended mode).
# The goal is morva within 1.2 times cat. Usage:
#   bench/console_xterm.sh [--mb MB]
# Bytes written to the terminal per changed cell: build/bin/console_bytes_bench.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin="$top/build/bin"
mb=20
if [ "${1:-}" = "--mb" ]; then mb=$2; shift 2; fi
[ -x "$bin/morva" ] || { echo "morva is not built (scripts/build.sh release)" >&2; exit 1; }
command -v xterm >/dev/null || { echo "xterm is not installed" >&2; exit 1; }

. "$top/scripts/private-x.sh"
work_folder halden-console-bench

# drain: numbered lines of 78 characters and CR LF.
perl -e '
  my $l = "The quick brown fox jumps over the lazy dog 0123456789 abcdefghijklmnopqrstu";
  my $n = 0; my $size = $ARGV[0] * 1048576;
  while ($size > 0) { printf "%06d %s\r\n", $n++ % 1000000, substr($l, 0, 71); $size -= 80 }
' "$mb" > "$work/drain"
# dense: NUL 1 (extended mode), then fields placed with NUL 7, coloured with
# NUL 4, lines cleared with NUL 3, regions scrolled with NUL 28/29.
perl -e '
  my $size = $ARGV[0] * 1048576; my $n = 0; my $out = "\0\x01";
  while (length($out) < $size) {
    $out .= "\0\x07" . chr(1 + $n % 70) . chr(1 + $n % 24);
    $out .= "\0\x04" . chr(0x10 + $n % 0x60) . "Field" . ($n % 100);
    $out .= "\0\x03" if $n % 7 == 0;
    $out .= "\0\x1c\x01\x05\x50\x14\x07\x01" if $n % 13 == 0;
    $out .= "\0\x1d\x0a\x02\x3c\x0a\x1e\x01" if $n % 17 == 0;
    $n++;
  }
  print $out;
' "$mb" > "$work/dense"
# The host ends the session after the stream: NUL, 57, "1".
printf '\0009%s' 1 > "$work/end"

start_private_x 1280x1024
unset WAYLAND_DISPLAY

now() { date +%s.%N; }
xterm_run() {  # the program xterm runs, with its arguments
  local start end
  start=$(now)
  xterm -geometry 80x25 -e "$@" >/dev/null 2>&1
  end=$(now)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }'
}

port=
serve() {  # stream file: a one-shot host on a free port, in $port
  for _ in $(seq 20); do
    port=$((20000 + RANDOM % 30000))
    socat "TCP-LISTEN:$port,bind=127.0.0.1,reuseaddr" \
      SYSTEM:"cat '$1' '$work/end'; sleep 30" >/dev/null 2>&1 &
    local pid=$!
    sleep 0.2
    if kill -0 "$pid" 2>/dev/null; then pids+=("$pid"); return; fi
  done
  echo "no free port" >&2; exit 1
}

echo "stream        bytes       cat (s)   morva (s)   morva/cat"
for stream in drain dense; do
  size=$(stat -c %s "$work/$stream")
  serve "$work/$stream"
  printf '[main]\nSERVER=127.0.0.1\nPORT=%s\nNO_DALAY=1\nSHOW_PICTURE=0\nRESTORE_POS=0\nSAVE_POS=0\n' \
    "$port" > "$work/Morva.ini"
  t_cat=$(xterm_run cat "$work/$stream")
  t_morva=$(cd "$work" && VESTREL_REGISTRY="$work/registry.sqlite" XDG_RUNTIME_DIR="$work" \
    CUPS_SERVER="$work/none.sock" xterm_run "$bin/morva" "$work/Morva.ini")
  awk -v n="$stream" -v b="$size" -v c="$t_cat" -v m="$t_morva" \
    'BEGIN { printf "%-8s %12d %10.2f %11.2f %11.2f%s\n", n, b, c, m, m / c, (m / c <= 1.2 ? "" : "  (goal 1.2)") }'
done
