#!/usr/bin/env bash
# How fast terminals take long streams, side by side under one private X
# server, all at 200 x 60 cells: morvex against a host on 127.0.0.1, and
# xterm (core font), xterm (Xft, Liberation Mono) and pterm running `cat`.
#
#   bench/drain-peers.sh [--mb "20 100"] [--runs 3] [--keys 300]
#                        [--terminals "morvex xterm-core xterm-xft pterm"]
#                        [--morvex PATH] [--out DIR] [--scale 1|2]
#
# Streams: 80-column lines of each size in --mb (every terminal), and for
# morvex a command-dense stream of 20 MB with 16 and with 254 attributes.
# The terminals take turns, run after run. morvex is timed from the host's
# first byte to its receipt of the reply to a query sent after the stream
# (command 56, answered only once every byte before it was taken); the
# others from their start until `cat` has written the file and they ended.
# Peak RSS is the process's maximum resident size. After the last run the
# final screen of every morvex stream is saved as a PNG in --out, and --keys
# key presses measure the time from an X key press to the byte at the host.
# --scale 2 runs morvex with QT_SCALE_FACTOR=2 on an X screen of twice the
# size (the peers as they are).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin="$top/build/bin"
sizes="20 100"
runs=3
scale=1
keys=300
terminals="morvex xterm-core xterm-xft pterm"
morvex="$bin/morvex"
out="${TMPDIR:-/tmp}/halden-drain-peers"
while [ $# -gt 0 ]; do
  case "$1" in
    --mb) sizes=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --scale) scale=$2; shift 2 ;;
    --keys) keys=$2; shift 2 ;;
    --terminals) terminals=$2; shift 2 ;;
    --morvex) morvex=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) echo "usage: $0 [--mb \"20 100\"] [--runs N] [--keys N] [--terminals LIST] [--morvex PATH] [--out DIR] [--scale 1|2]" >&2; exit 2 ;;
  esac
done

need() { command -v "$1" >/dev/null || { echo "$1 is missing: $2" >&2; exit 1; }; }
# Tools that only this benchmark uses come from Debian when missing.
need_package() {  # command package why
  command -v "$1" >/dev/null && return
  echo "drain-peers: installing the package $2 ($3)" >&2
  local sudo=
  [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get install -y "$2" >/dev/null || { echo "cannot install $2: apt-get install $2" >&2; exit 1; }
}
need Xvfb "scripts/setup.sh installs it"
need_package /usr/bin/time time "peak memory of each run"
need "$bin/drain_host" "build it: scripts/build.sh release (needs libxtst-dev)"
need "$bin/x-screenshot" "build it: scripts/build.sh release"
need "$bin/vestrel-reg" "build it: scripts/build.sh release"
for t in $terminals; do
  case "$t" in
    morvex) [ -x "$morvex" ] || { echo "morvex is not built: scripts/build.sh release" >&2; exit 1; } ;;
    xterm-core|xterm-xft) need_package xterm xterm "the benchmark compares morvex with it" ;;
    pterm) need_package pterm pterm "the benchmark compares morvex with it" ;;
    *) echo "unknown terminal: $t" >&2; exit 2 ;;
  esac
done
mkdir -p "$out"

. "$top/scripts/private-x.sh"
work_folder halden-drain

case "$scale" in 1|2) ;; *) echo "--scale is 1 or 2" >&2; exit 2 ;; esac
start_private_x "$((1920 * scale))x$((1200 * scale))"

streams=()
for mb in $sizes; do
  "$bin/drain_host" --make text "$mb" "$work/text$mb"
  streams+=("text$mb")
done
case " $terminals " in
  *" morvex "*)
    for a in 16 254; do "$bin/drain_host" --make "dense$a" 20 "$work/dense$a"; streams+=("dense$a"); done ;;
esac

now() { date +%s.%N; }
results="$work/results"   # terminal stream seconds bytes rss_kb
: > "$results"

# --- morvex -------------------------------------------------------------------------
key='Software\Vestrel\Morva\ver_5.4\MorvaWindow'
place_morvex() {  # width height of the window
  "$bin/vestrel-reg" set "$key" Left 0 >/dev/null
  "$bin/vestrel-reg" set "$key" Top 0 >/dev/null
  "$bin/vestrel-reg" set "$key" Right "$1" >/dev/null
  "$bin/vestrel-reg" set "$key" Bottom "$2" >/dev/null
  "$bin/vestrel-reg" set "$key" showCmd 1 >/dev/null
}

# One morvex session: the host's arguments after --port-file; sets
# host_out (the host's report) and rss (kB).
morvex_session() {
  local tag=$1; shift
  rm -f "$work/port" "$work/end" "$work/host.out"
  "$bin/drain_host" --port-file "$work/port" --end-file "$work/end" "$@" > "$work/host.out" &
  local host=$!
  for _ in $(seq 200); do [ -s "$work/port" ] && break; sleep 0.02; done
  printf '[main]\nSERVER=127.0.0.1\nPORT=%s\nNO_DALAY=1\nRESTORE_POS=1\nSAVE_POS=0\n' \
    "$(cat "$work/port")" > "$work/Morva.ini"
  (cd "$work" && QT_SCALE_FACTOR=$scale /usr/bin/time -f %M -o "$work/rss" "$morvex" "$work/Morva.ini" >/dev/null 2>&1) &
  local term=$!
  # The host's report is complete when it has one line per task.
  local lines
  lines=$(printf '%s\n' "$@" | grep -c -e '^--stream$' -e '^--size$' -e '^--keys$' || true)
  while [ "$(wc -l < "$work/host.out")" -lt "$lines" ]; do
    kill -0 "$host" 2>/dev/null || break
    kill -0 "$term" 2>/dev/null || { echo "morvex ended before the host's report" >&2; kill "$host"; exit 1; }
    sleep 0.05
  done
  if [ -n "$tag" ]; then sleep 0.5; "$bin/x-screenshot" "$out/$tag.png" || true; fi
  touch "$work/end"
  wait "$host" || { echo "morvex run failed" >&2; exit 1; }
  wait "$term" || true
  host_out=$(cat "$work/host.out")
  rss=$(tail -1 "$work/rss")
}

size_morvex() {
  # The cell grid follows the window: move the window's size until the
  # screen has 200 x 60 cells.
  local w=1620 h=1060 cols rows
  for _ in 1 2 3 4 5; do
    place_morvex "$w" "$h"
    morvex_session "" --size
    read -r _ cols rows <<< "$(grep '^size' <<< "$host_out")"
    [ "$cols" = 200 ] && [ "$rows" = 60 ] && return
    w=$(( w + (200 - cols) * w / cols ))
    h=$(( h + (60 - rows) * (h - 40) / rows ))
  done
  echo "morvex: cannot get a screen of 200 x 60 cells (last $cols x $rows)" >&2
  exit 1
}

run_morvex() {  # stream, last run?
  local tag="" extra=()
  if [ "$2" = 1 ]; then
    tag="morvex-$1"
    [ "$1" = "${streams[0]}" ] && [ "$keys" -gt 0 ] && extra=(--keys "$keys")
  fi
  morvex_session "$tag" --stream "$work/$1" "${extra[@]}"
  read -r _ secs bytes <<< "$(grep '^drain' <<< "$host_out")"
  echo "morvex $1 $secs $bytes $rss" >> "$results"
  if [ ${#extra[@]} -gt 0 ]; then grep '^keys' <<< "$host_out" > "$work/keys" || true; fi
}

# --- the peers: `cat` the stream ---------------------------------------------------------
run_peer() {  # terminal stream
  local cmd
  case "$1" in
    xterm-core) cmd=(xterm -geometry 200x60 -fn fixed) ;;
    xterm-xft) cmd=(xterm -geometry 200x60 -fa "Liberation Mono" -fs 10) ;;
    pterm) cmd=(pterm -geometry 200x60) ;;
  esac
  local start end
  start=$(now)
  /usr/bin/time -f %M -o "$work/rss" "${cmd[@]}" -e cat "$work/$2" >/dev/null 2>&1
  end=$(now)
  echo "$1 $2 $(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }') $(stat -c %s "$work/$2") $(tail -1 "$work/rss")" >> "$results"
}

case " $terminals " in *" morvex "*) size_morvex ;; esac
for run in $(seq "$runs"); do
  last=$([ "$run" = "$runs" ] && echo 1 || echo 0)
  for s in "${streams[@]}"; do
    for t in $terminals; do
      case "$t:$s" in
        morvex:*) run_morvex "$s" "$last" ;;
        *:text*) run_peer "$t" "$s" ;;
        *) continue ;;  # the command-dense streams are for morvex only
      esac
      echo "run $run/$runs: $(tail -1 "$results")" >&2
    done
  done
done

# --- the table -------------------------------------------------------------------------
echo
echo "200 x 60 cells, $runs runs each (seconds: min / median / max; MB/s of the median; peak RSS median)"
awk '
  { key = $1 " " $2; n[key]++; t[key, n[key]] = $3; b[key] = $4; r[key, n[key]] = $5
    if (!(key in seen)) { seen[key] = 1; order[++keys] = key } }
  function median(a, key, m,    i, j, v, tmp) {
    for (i = 1; i <= m; i++) v[i] = a[key, i]
    for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (v[j] < v[i]) { tmp = v[i]; v[i] = v[j]; v[j] = tmp }
    lo = v[1]; hi = v[m]
    return m % 2 ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2
  }
  END {
    printf "%-11s %-9s %9s %9s %9s %9s %8s\n", "terminal", "stream", "min", "median", "max", "MB/s", "RSS MB"
    for (k = 1; k <= keys; k++) {
      key = order[k]; split(key, p, " ")
      med = median(t, key, n[key]); tmin = lo; tmax = hi
      rss = median(r, key, n[key])
      rate[key] = b[key] / med / 1e6
      printf "%-11s %-9s %9.3f %9.3f %9.3f %9.1f %8.1f\n", p[1], p[2], tmin, med, tmax, rate[key], rss / 1024
    }
    print ""
    for (k = 1; k <= keys; k++) {
      key = order[k]; split(key, p, " ")
      if (p[1] != "morvex" || p[2] !~ /^text/) continue
      for (j = 1; j <= keys; j++) {
        other = order[j]; split(other, q, " ")
        if (q[1] == "morvex" || q[2] != p[2]) continue
        printf "morvex / %-10s on %-8s %7.1f x\n", q[1], p[2], rate[key] / rate[other]
      }
    }
  }' "$results"
if [ -s "$work/keys" ]; then
  read -r _ med p99 count < "$work/keys"
  echo
  echo "morvex: X key press to the byte at the host, $count keys after the drain: median $med ms, p99 $p99 ms"
fi
case " $terminals " in *" morvex "*) echo; echo "final screens: $out/morvex-*.png" ;; esac
