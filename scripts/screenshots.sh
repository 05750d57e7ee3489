#!/usr/bin/env bash
# Takes the screenshots in docs/screenshots/: the program on Xvfb under openbox, against the demo
# service, driven with xdotool as a user would (keys where a user would type, clicks elsewhere).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
need=()
for tool in xdotool:xdotool import:imagemagick; do
  command -v "${tool%%:*}" >/dev/null || need+=("${tool##*:}")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${need[@]}"
fi
cmake --preset release
cmake --build --preset release --target morvane morvane-demo-service

out="$PWD/docs/screenshots"
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"
HOME="$work" openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do sleep 0.05; done

build/release/tools/morvane-demo-service --port 18080 &
pids+=($!)
(cd "$work" && exec "$OLDPWD/build/release/src/morvane") &
pids+=($!)
window=""
until [ -n "$window" ]; do sleep 0.1; window=$(xdotool search --name 'Morvane\(V' 2>/dev/null | head -1 || true); done
xdotool windowactivate --sync "$window"
sleep 0.5

# The outer frame as the window manager draws it.
shot() { import -window root -crop 800x600+240+212 png:- | convert - +repage "$out/$1"; }
shot main-window-start.png

# Day, stations and the query from the keyboard: the focus starts in the date box.
xdotool key Down Tab; sleep 0.2
xdotool type --delay 80 '北京'; xdotool key Tab; sleep 0.2
xdotool type --delay 80 '上海'; xdotool key Tab; sleep 0.2
xdotool key space; sleep 1.5
# The panel's "全部展开" and a train chosen in the tree.
xdotool mousemove --window "$window" 284 428 click 1; sleep 0.3
xdotool mousemove --window "$window" 354 189 click 1; sleep 0.5
shot main-window-panel.png

# The panel's close button: the list on its own.
xdotool mousemove --window "$window" 409 449 click 1; sleep 0.3
xdotool mousemove --window "$window" 60 230; sleep 0.3
shot main-window-query.png
echo "screenshots in $out"
