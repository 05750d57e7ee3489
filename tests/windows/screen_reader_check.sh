#!/usr/bin/env bash
# Reads the program's windows as a screen reader does: the program on Xvfb under openbox with Qt's
# AT-SPI bridge on, a session bus and accessibility bus of its own, and screen_reader_check.py
# (pyatspi) walking what the bridge publishes. Exits 77 (skipped) without at-spi2-core, pyatspi or
# dbus-daemon.
#   screen_reader_check.sh PROGRAM
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
launcher=/usr/libexec/at-spi-bus-launcher

if [ "${1:-}" = "--inner" ]; then
  program=$(realpath "$2")
  work=$(mktemp -d)
  "$launcher" --launch-immediately >"$work/launcher.log" 2>&1 &
  bus=$!
  # The program asks for the accessibility bus once, at its start: the bus first (asked without
  # starting a second launcher).
  for _ in $(seq 200); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q true && break
    sleep 0.05
  done
  # A settings file as a run before left it: no usage note stands over the window.
  printf '[init]\r\nstart=\r\narrive=\r\nexpand=0\r\n' >"$work/init.ini"
  (cd "$work" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb exec "$program" >"$work/program.log" 2>&1) &
  shown=$!
  trap 'kill "$shown" "$bus" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
  /usr/bin/python3 "$here/screen_reader_check.py"
  exit
fi

[ -x "$launcher" ] || { echo "at-spi2-core is not installed" >&2; exit 77; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "python3-pyatspi is not installed" >&2; exit 77; }
for tool in dbus-run-session dbus-send; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 77; }
done
exec "$here/../../scripts/with-window-manager.sh" dbus-run-session -- "$0" --inner "$1"
