#!/usr/bin/env bash
# Sets up and builds, starts the demo host on 127.0.0.1 and the terminal
# against it: scripts/demo.sh [--type 1|2|3] [--console]
# Type 2 and 3 play the servers that resume a broken line (try the menu item
# "Обрыв связи"). --console runs the console terminal (morva) in this
# terminal instead of the GUI terminal.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
type=1
console=
while [ $# -gt 0 ]; do
  case "$1" in
    --type) type=${2:?}; shift 2 ;;
    --console) console=1; shift ;;
    *) echo "usage: $0 [--type 1|2|3] [--console]" >&2; exit 2 ;;
  esac
done
"$top/scripts/setup.sh"
"$top/scripts/build.sh" release
bin="$top/build/bin"

work=$(mktemp -d "${TMPDIR:-/tmp}/halden-demo.XXXXXX")
host_pid=
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null && wait "$host_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"$bin/halden-demo-host" --type "$type" --ini "$work/Morva.ini" > "$work/host.out" 2>&1 &
host_pid=$!
for _ in $(seq 100); do
  grep -q "127.0.0.1:" "$work/host.out" 2>/dev/null && break
  sleep 0.1
done
cat "$work/host.out"

if [ -n "$console" ]; then
  (cd "$work" && "$bin/morva" "$work/Morva.ini")
elif [ -x "$bin/morvex" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  (cd "$work" && "$bin/morvex" "$work/Morva.ini")
else
  echo "The demo host is running; its Morva.ini is $work/Morva.ini."
  if [ -x "$bin/morvex" ]; then
    echo "No display found: start the terminal on a desktop with"
    echo "  $bin/morvex $work/Morva.ini"
  else
    echo "The GUI terminal is not built yet. Point a terminal at the address above;"
    echo "a plain Telnet client shows the greeting, the terminal shows the application."
  fi
  echo "Press Ctrl+C to stop the host."
  wait "$host_pid"
fi
