#!/usr/bin/env bash
# One browser terminal gateway (morvex-web) with N page sessions, each
# session's host sending the same stream of 80-column text at once
# (bench/web_sessions_bench.cpp): the gateway's resident memory per session
# (minus the idle gateway; idle sessions and the peak during the streams)
# and its CPU seconds per MB of host stream, for each N.
#
#   bench/web-sessions.sh [--sessions "10 100 500"] [--mb 10] [--kind text]
#
# --mb is the stream of each session, --kind its content (drain_host's
# text, dense16 or dense254: forms painted with attribute changes). The gateway runs with --sessions N
# and --per-address N (every page comes from 127.0.0.1); its defaults stay.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin="$top/build/bin"
counts="10 100 500"
mb=10
kind=text
while [ $# -gt 0 ]; do
  case "$1" in
    --sessions) counts=$2; shift 2 ;;
    --mb) mb=$2; shift 2 ;;
    --kind) kind=$2; shift 2 ;;
    *) echo "usage: $0 [--sessions \"10 100 500\"] [--mb MB] [--kind text|dense16|dense254]" >&2; exit 2 ;;
  esac
done
for p in morvex-web web_sessions_bench drain_host; do
  [ -x "$bin/$p" ] || { echo "$p is not built: scripts/build.sh release" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/halden-web-sessions.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$bin/drain_host" --make "$kind" "$mb" "$work/stream"
echo "$kind stream, $mb MB per session"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%8s %10s %12s %12s %10s %10s %10s %10s\n" sessions idle_MB kB/session peak_kB/s "cpu_s" "MB" "cpu_s/MB" "wall_s"
for n in $counts; do
  line=$(TMPDIR="$work" "$bin/web_sessions_bench" --gateway "$bin/morvex-web" --sessions "$n" --stream "$work/stream")
  # "name value" pairs into an array by name.
  declare -A v=()
  read -ra f <<< "$line"
  for ((i = 0; i + 1 < ${#f[@]}; i += 2)); do v[${f[i]}]=${f[i+1]}; done
  printf "%8s %10.1f %12s %12s %10s %10s %10s %10s\n" "$n" "$(awk -v k="${v[idle_rss_kb]}" 'BEGIN { print k / 1024 }')" \
    "${v[kb_per_session]}" "${v[peak_kb_per_session]}" "${v[cpu_s]}" "${v[mb]}" "${v[cpu_s_per_mb]}" "${v[wall_s]}"
  [ "${v[broken_pages]}" = 0 ] || echo "  ${v[broken_pages]} pages lost their connection" >&2
  unset v
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
