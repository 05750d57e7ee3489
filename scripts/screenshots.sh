#!/usr/bin/env bash
# Takes the screenshots in docs/screenshots/: the program on Xvfb under openbox, against the demo
# service, driven with xdotool as a user would (keys where a user would type, clicks elsewhere).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" != "--drive" ]; then
  ./scripts/install-deps.sh xdotool imagemagick
  cmake --preset release
  cmake --build --preset release --target morvane morvane-demo-service
  exec ./scripts/with-window-manager.sh "$0" --drive
fi

out="$PWD/docs/screenshots"
work=$(mktemp -d)  # the program's current directory
build/release/tools/morvane-demo-service --port 18080 &
service=$!
(cd "$work" && exec "$OLDPWD/build/release/src/morvane") &
program=$!
trap 'kill $program $service 2>/dev/null; wait; rm -rf "$work"' EXIT
window=""
until [ -n "$window" ]; do sleep 0.1; window=$(xdotool search --name 'Morvane\(V' 2>/dev/null | head -1 || true); done
xdotool windowactivate --sync "$window"
sleep 0.5

# The outer frame as the window manager draws it.
shot() { import -window root -crop "${2:-800x600}+240+212" png:- | convert - +repage "$out/$1"; }
# A first run: the usage note stands over the window with the default stations filled in.
shot main-window-first-run.png
xdotool key Return; sleep 0.5
shot main-window-start.png

# Day, stations and the query from the keyboard: the focus starts in the date box.
xdotool key Down Tab; sleep 0.2
xdotool type --delay 80 '北京'; xdotool key Tab; sleep 0.2
xdotool type --delay 80 '上海'; xdotool key Tab; sleep 0.2
xdotool key space; sleep 1.5
# A first run has "全部展开" ticked: a train chosen in the expanded tree.
xdotool mousemove --window "$window" 354 176 click 1; sleep 0.5
shot main-window-panel.png

# The panel's close button (the panel stands clear of the times): the list on its own.
xdotool mousemove --window "$window" 461 448 click 1; sleep 0.3
xdotool mousemove --window "$window" 60 230; sleep 0.3
shot main-window-query.png

# Sorted by arrival time, latest first (two clicks on "到时"), so that the next-day arrivals and
# their marks lead; a third click gives back the service's order for the shots after this one.
xdotool mousemove --window "$window" 257 116 click 1; sleep 0.6  # not a double click
xdotool click 1; sleep 0.5
# The sort keeps the chosen train in view; the wheel brings the list's top back.
xdotool mousemove --window "$window" 60 230; xdotool click --repeat 40 --delay 10 4; sleep 0.3
shot sorted-list-next-day.png
xdotool mousemove --window "$window" 257 116 click 1; sleep 0.5

# The chosen train's fares and the departure station's agencies, from the list's popup menu.
xdotool mousemove --window "$window" 60 133 click 1; sleep 0.3
xdotool click 3; sleep 0.5
xdotool key Down Return; sleep 1
xdotool click 3; sleep 0.5
xdotool key Down Down Return; sleep 1
xdotool mousemove --window "$window" 60 230; sleep 0.3
shot main-window-fares-agencies.png

# A watch for returned tickets on the chosen train: the list's "有票提醒", its dialog (the train,
# route and day, the classes it sells, one seat), then the watch list from the menu bar once the
# first poll is in.
xdotool mousemove --window "$window" 60 133 click 1; sleep 0.3
xdotool click 3; sleep 0.5
xdotool key Down Down Down Down Down Return; sleep 1
dialog=$(xdotool search --name '^有票提醒$' | head -1)
import -window "$dialog" -frame png:- | convert - +repage "$out/watch-dialog.png"
xdotool key Return; sleep 2
xdotool mousemove --window "$window" 364 10 click 1; sleep 1.5
watches=$(xdotool search --name '^有票提醒$' | head -1)
import -window "$watches" -frame png:- | convert - +repage "$out/watch-list.png"
xdotool key Escape; sleep 0.3
xdotool windowactivate --sync "$window"; sleep 0.3

# Several days at a glance: 上海 to 成都 with the hard sleepers counted (多日余票 → 统计席别 → 硬卧),
# every day on sale asked with Ctrl+D, then the fifth day chosen into the list with a click.
xdotool key alt+f ctrl+a; xdotool type --delay 60 'shanghai'; xdotool key Tab; sleep 0.2
xdotool key alt+t ctrl+a; xdotool type --delay 60 'chengdu'; xdotool key Tab; sleep 0.2
xdotool mousemove --window "$window" 424 10 click 1; sleep 0.5
xdotool key Down Down Right Down Down Down Return; sleep 0.3
xdotool key ctrl+d; sleep 3
xdotool mousemove --window "$window" 227 128 click 1; sleep 1.5
xdotool mousemove --window "$window" 40 128; sleep 2  # the first day's tooltip
shot day-cells.png

# A longer stretch of the first train from the list's popup ("查找更长区间"): its stops from the
# timetable, the stretches around it asked in turn; the window lists what each gave.
xdotool key alt+f; sleep 0.2; xdotool key ctrl+a; xdotool type --delay 80 '滁州'; xdotool key Tab; sleep 0.2
xdotool key alt+t; sleep 0.2; xdotool key ctrl+a; xdotool type --delay 80 '南京'; xdotool key Tab; sleep 0.2
xdotool key Return; sleep 1.5
xdotool mousemove --window "$window" 60 133 click 1; sleep 0.3
xdotool click 3; sleep 0.5
xdotool key Down Down Down Down Down Down Return; sleep 2
stretches=$(xdotool search --name '^更长区间$' | head -1)
import -window "$stretches" -frame png:- | convert - +repage "$out/longer-stretch.png"
xdotool key Escape; sleep 0.3
xdotool windowactivate --sync "$window"; sleep 0.3

# Larger: the columns follow their shares, the lower boxes grow (openbox's frame is 2 x 25).
xdotool mousemove --window "$window" 300 118
xdotool windowsize --sync "$window" 998 675; sleep 0.5
shot main-window-1000x700.png 1000x700

# Plans with one change from the menu bar's "换乘方案", for a route whose direct trains are few:
# the route is queried first, then the change stations' legs; the plans stand in their window.
xdotool key alt+f ctrl+a; xdotool type --delay 80 '合肥'; xdotool key Tab; sleep 0.2
xdotool key ctrl+a; xdotool type --delay 80 '北京'; xdotool key Tab; sleep 0.2
xdotool mousemove --window "$window" 226 10 click 1; sleep 2
plans=$(xdotool search --name '^换乘方案$' | head -1)
import -window "$plans" -frame png:- | convert - +repage "$out/transfer-plans.png"
xdotool key Escape; sleep 0.3
echo "screenshots in $out"
