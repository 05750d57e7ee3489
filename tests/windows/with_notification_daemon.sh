#!/usr/bin/env bash
# Runs COMMAND against a real notification daemon: a session D-Bus of its own (dbus-daemon) and
# dunst on a fresh Xvfb display, stopped afterwards. MORVANE_NOTIFICATION_DAEMON=dunst tells the
# command that the daemon is its own. Exits 77 (skipped) where dbus-daemon or dunst is not installed.
#   with_notification_daemon.sh COMMAND [ARGUMENT...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = "--inner" ]; then
  shift
  # On the display: dunst with a configuration of its own, then the command.
  work=$(mktemp -d)
  trap 'kill "$dunst" 2>/dev/null || true; rm -rf "$work"' EXIT
  mkdir -p "$work/dunst"
  printf '[global]\n    history_length = 50\n' >"$work/dunst/dunstrc"
  HOME="$work" XDG_CONFIG_HOME="$work" dunst -config "$work/dunst/dunstrc" >"$work/dunst.log" 2>&1 &
  dunst=$!
  for _ in $(seq 200); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null | grep -q true && break
    sleep 0.05
  done
  export MORVANE_NOTIFICATION_DAEMON=dunst QT_QPA_PLATFORM=xcb
  "$@"
  exit
fi

for tool in dbus-daemon dbus-send dunst dunstctl; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 77; }
done
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --nopidfile)
address=$(echo "$bus" | sed -n 1p)
bus_pid=$(echo "$bus" | sed -n 2p)
trap 'kill "$bus_pid" 2>/dev/null || true' EXIT
export DBUS_SESSION_BUS_ADDRESS=$address
"$here/../../scripts/with-window-manager.sh" "$0" --inner "$@"
