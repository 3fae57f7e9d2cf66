#!/usr/bin/env bash
# quillon-server on the loopback with the small orders report (40 rows):
#  1. requests/s, p50 and p99 (ab) at 1, 8 and 64 clients, for the warm
#     render pool and for a new process per report (--cold-start, four at a
#     time: the way the server worked before the pool), and their ratio;
#  2. p50 of a normal request alone and while 200 slow-loris connections
#     trickle their heads;
#  3. the server's memory (RSS of the server and its workers) and open
#     files before and after a wrk run of WRK_SECONDS (60) at 64
#     connections.
# Usage: bench/quillon-server.sh [BUILD_DIR]   (needs ab, wrk, python3)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$top/build}/bin
seconds=${WRK_SECONDS:-60}
work=$(mktemp -d "${TMPDIR:-/tmp}/quillon-bench-XXXXXX")
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
"$bin/quillon_report_files" "$work" small 40

# Starts the server with the given options; sets $server and $port.
start() {
  QT_QPA_PLATFORM=offscreen "$bin/quillon-server" --listen 127.0.0.1:0 --reports "$work" "$@" \
    >"$work/server.log" 2>/dev/null &
  server=$!
  for _ in $(seq 200); do
    port=$(sed -n 's/^quillon-server: слушаю 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/server.log")
    [ -n "$port" ] && break
    sleep 0.05
  done
  [ -n "$port" ] || { echo "server did not start" >&2; exit 1; }
  ab -q -n 20 -c 4 "http://127.0.0.1:$port/reports/small" >/dev/null  # warm
}
stop() {
  kill "$server"
  wait "$server" 2>/dev/null || true
  server=
}
# "requests/s p50 p99" of n requests by c clients.
measure() {
  local c=$1 n=$2
  ab -q -n "$n" -c "$c" "http://127.0.0.1:$port/reports/small" |
    awk '/^Requests per second/ {rps=$4} /^Failed requests/ {failed=$3}
         /^ +50%/ {p50=$2} /^ +99%/ {p99=$2}
         END {printf "%s %s %s %s\n", rps, p50, p99, failed}'
}
# RSS in kB of the server and its workers, and the server's open files.
footprint() {
  local rss=0 pid
  for pid in $server $(pgrep -P "$server"); do
    rss=$((rss + $(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")))
  done
  echo "$rss $(find "/proc/$server/fd" -mindepth 1 | wc -l)"
}

declare -A rps
for mode in pool cold; do
  if [ "$mode" = pool ]; then start; else start --cold-start --workers 4; fi
  for c in 1 8 64; do
    n=$((c < 8 ? 100 : c * 20))
    read -r r a b failed < <(measure "$c" "$n")
    rps[$mode$c]=$r
    printf '%-5s %2d clients: %8s req/s  p50 %5s ms  p99 %5s ms  (%s failed)\n' "$mode" "$c" "$r" "$a" "$b" "$failed"
  done
  stop
done
for c in 1 8 64; do
  awk -v a="${rps[pool$c]}" -v b="${rps[cold$c]}" -v c="$c" \
    'BEGIN {printf "throughput pool/cold at %2d clients: %.1fx\n", c, a / b}'
done

start
read -r _ alone _ _ < <(measure 1 100)
python3 - "$port" 200 >"$work/loris.log" 2>&1 <<'PY' &
import socket, sys, time
port, n = int(sys.argv[1]), int(sys.argv[2])
conns = []
for _ in range(n):
    s = socket.create_connection(("127.0.0.1", port))
    s.send(b"GET /reports/small HTTP/1.1\r\nHost: 127.0.0.1\r\n")
    conns.append(s)
print("open", len(conns), flush=True)
while True:  # a header line every 5 s keeps each under the idle time-out
    time.sleep(5)
    for s in conns:
        try:
            s.send(b"X-Slow: 1\r\n")
        except OSError:
            pass
PY
loris=$!
for _ in $(seq 100); do grep -q open "$work/loris.log" 2>/dev/null && break; sleep 0.1; done
read -r _ during _ _ < <(measure 1 100)
kill "$loris"
echo "slow-loris: p50 alone $alone ms, with 200 slow connections $during ms"

# Every worker busy for a while first: "before" is the warm state.
ab -q -n 2000 -c 64 "http://127.0.0.1:$port/reports/small" >/dev/null
read -r rss1 fds1 < <(footprint)
wrk -t4 -c64 -d"${seconds}s" "http://127.0.0.1:$port/reports/small" | grep -E 'Requests/sec|Non-2xx|Socket errors' || true
sleep 1
read -r rss2 fds2 < <(footprint)
awk -v a="$rss1" -v b="$rss2" -v f="$fds1" -v g="$fds2" -v s="$seconds" \
  'BEGIN {printf "before/after %d s of wrk: RSS %d -> %d kB (%+.1f%%), open files %d -> %d\n", s, a, b, (b - a) * 100 / a, f, g}'
