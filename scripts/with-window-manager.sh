#!/usr/bin/env bash
# Runs a command on a fresh Xvfb display (1280 x 1024) under openbox, with DISPLAY set, and stops
# both afterwards. Exits 77 where Xvfb, openbox or xprop is not installed.
set -euo pipefail
for tool in Xvfb openbox xprop; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

# On a loaded machine the display may take a moment to take connections after it is named, and
# openbox gives up at once when it cannot connect: wait for the display, and start openbox again
# should it end before it has taken over the screen.
for _ in $(seq 200); do xprop -root >/dev/null 2>&1 && break; sleep 0.05; done
managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
for attempt in 1 2 3; do
  HOME="$work" openbox --sm-disable >"$work/openbox.log" 2>&1 &
  openbox=$!
  pids+=($openbox)
  for _ in $(seq 400); do
    managed && break
    kill -0 "$openbox" 2>/dev/null || break
    sleep 0.05
  done
  managed && break
done
managed || {
  cat "$work/openbox.log" >&2
  echo "openbox did not start" >&2
  exit 1
}

"$@"
