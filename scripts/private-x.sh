# shellcheck shell=bash
# Sourced by the scripts that run programs on a private X server: a work
# folder of their own (removed at the end, with every process listed in
# `pids`) and, with start_private_x WIDTHxHEIGHT, an Xvfb on a free display
# number with DISPLAY, a private XDG_RUNTIME_DIR and settings store.
#   work_folder NAME; start_private_x 1100x700
work_folder() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  pids=()
  trap end_work_folder EXIT
}
end_work_folder() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
start_private_x() {
  exec 9> "$work/displayfd"
  Xvfb -displayfd 9 -screen 0 "$1x24" -nolisten tcp -noreset >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 200); do [ -s "$work/displayfd" ] && break; sleep 0.05; done
  DISPLAY=":$(head -1 "$work/displayfd")"
  export DISPLAY
  export XDG_RUNTIME_DIR="$work" VESTREL_REGISTRY="$work/registry.sqlite"
}
