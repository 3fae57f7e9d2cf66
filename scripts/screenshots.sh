#!/usr/bin/env bash
# Pictures of the GUI terminal against the demo host on a private X server:
#   scripts/screenshots.sh OUTDIR
# writes OUTDIR/morvex-shot-1-greeting.png, -2-menu.png, -3-clients.png,
# -4-payment.png, -5-marked.png and -6-pictures.png. Needs a built tree
# (build/bin).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin="$top/build/bin"
out=$(cd "${1:?usage: $0 OUTDIR}" && pwd)

. "$top/scripts/private-x.sh"
work_folder halden-shots

start_private_x 1100x700

"$bin/halden-demo-host" --type 1 --ini "$work/Morva.ini" > "$work/host.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q "127.0.0.1:" "$work/host.out" 2>/dev/null && break; sleep 0.1; done

(cd "$work" && "$bin/morvex" "$work/Morva.ini" >/dev/null 2>&1) &
pids+=($!)
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Morvex' | head -1)
xdotool windowfocus --sync "$window"

shot() { sleep "${2:-1}"; "$bin/x-screenshot" "$out/morvex-shot-$1.png"; echo "$out/morvex-shot-$1.png"; }
shot 1-greeting 1.5
xdotool key Return
shot 2-menu
xdotool key Return
shot 3-clients
xdotool key Escape Down
sleep 0.3
xdotool key Return
shot 4-payment
xdotool key Escape
sleep 0.5
# Mark a block of the menu for the clipboard (Ctrl+Alt+C and a drag).
xdotool key ctrl+alt+c mousemove --window "$window" 350 260 mousedown 1 \
  mousemove --window "$window" 700 420 mouseup 1
shot 5-marked 0.5
xdotool key Escape
sleep 0.3
# The picture screen: the item below the payment form.
xdotool key Down
sleep 0.3
xdotool key Return
shot 6-pictures 1.5
xdotool key Escape
