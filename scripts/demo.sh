#!/usr/bin/env bash
# Sets up and builds, starts the demo host on 127.0.0.1 and the terminal
# against it: scripts/demo.sh [--type 1|2|3] [--system-cups] [--console]
# Type 2 and 3 play the servers that resume a broken line (try the menu item
# "Обрыв связи"). --console runs the console terminal (morva) in this
# terminal instead of the GUI terminal.
#
# Printing ("Печать счёта") goes to a private CUPS server of the demo's own
# with one PDF queue, so that it works on a machine without printers; the
# PDFs land in the folder the script names. --system-cups prints through the
# system's CUPS and its printers instead. The private server needs root (the
# PDF backend runs as root): the script asks sudo for it when not run as root.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
type=1
system_cups=0
console=
while [ $# -gt 0 ]; do
  case "$1" in
    --type) type=${2:?--type needs 1, 2 or 3}; shift 2 ;;
    --system-cups) system_cups=1; shift ;;
    --console) console=1; shift ;;
    *) echo "usage: $0 [--type 1|2|3] [--system-cups] [--console]" >&2; exit 2 ;;
  esac
done
"$top/scripts/setup.sh"
"$top/scripts/build.sh" release
bin="$top/build/bin"

work=$(mktemp -d "${TMPDIR:-/tmp}/halden-demo.XXXXXX")
host_pid=
cups_pid=
# Each step is an if or ends in "|| true": under set -e a failing last
# command of the EXIT trap would become the script's status.
stop() {
  if [ -n "$1" ]; then
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
  fi
}
cleanup() {
  stop "$host_pid"
  # The private CUPS server ends when its input closes (fd 3), or here.
  exec 3>&-
  stop "$cups_pid"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ "$system_cups" -eq 0 ]; then
  pdf_dir="${TMPDIR:-/tmp}/halden-demo-pdf"
  mkdir -p "$pdf_dir"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  mkfifo "$work/cups.in"
  "${sudo[@]}" "$bin/halden-private-cups" "$pdf_dir" < "$work/cups.in" > "$work/cups.out" 2>&1 &
  cups_pid=$!
  exec 3> "$work/cups.in"
  for _ in $(seq 300); do
    grep -q '^CUPS_SERVER=' "$work/cups.out" 2>/dev/null && break
    kill -0 "$cups_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q '^CUPS_SERVER=' "$work/cups.out"; then
    echo "The private CUPS server did not start:" >&2
    cat "$work/cups.out" >&2
    exit 1
  fi
  CUPS_SERVER=$(sed -n 's/^CUPS_SERVER=//p' "$work/cups.out")
  export CUPS_SERVER
  echo "Printing goes to the PDF queue $(sed -n 's/^PRINTER=//p' "$work/cups.out") of a private CUPS server;"
  echo "the PDFs land in $pdf_dir"
  # Each finished PDF is named as it arrives (not over the console
  # terminal's screen: it is named when the demo ends).
  [ -n "$console" ] || tail -n +3 -f "$work/cups.out" --pid "$cups_pid" &
fi

"$bin/halden-demo-host" --type "$type" --ini "$work/Morva.ini" ${console:+--no-pictures} > "$work/host.out" 2>&1 &
host_pid=$!
for _ in $(seq 100); do
  grep -q "127.0.0.1:" "$work/host.out" 2>/dev/null && break
  sleep 0.1
done
cat "$work/host.out"

if [ -n "$console" ]; then
  (cd "$work" && "$bin/morva" "$work/Morva.ini") || true
  if [ -n "$cups_pid" ]; then tail -n +3 "$work/cups.out"; fi
elif [ -x "$bin/morvex" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  (cd "$work" && "$bin/morvex" "$work/Morva.ini")
else
  echo "The demo host is running; its Morva.ini is $work/Morva.ini."
  if [ -x "$bin/morvex" ]; then
    echo "No display found: start the terminal on a desktop with"
    [ -n "${CUPS_SERVER:-}" ] && echo "  CUPS_SERVER=$CUPS_SERVER \\"
    echo "  $bin/morvex $work/Morva.ini"
  else
    echo "The GUI terminal is not built yet. Point a terminal at the address above;"
    echo "a plain Telnet client shows the greeting, the terminal shows the application."
  fi
  echo "Press Ctrl+C to stop the host."
  wait "$host_pid"
fi
