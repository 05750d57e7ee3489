#!/usr/bin/env bash
# "morvane-query watch --notify" against a real notification daemon (run it through
# tests/windows/with_notification_daemon.sh): the demo service's first answer has seats, so the
# first poll's events must be in dunst's history, with the train and its classes.
#   watch_notify_check.sh MORVANE_QUERY MORVANE_DEMO_SERVICE
set -euo pipefail
query=$1 demo=$2
work=$(mktemp -d)
trap 'kill "$demo_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
mkfifo "$work/port"
"$demo" --port 0 >"$work/port" &
demo_pid=$!
read -r _ _ url <"$work/port"

"$query" watch --service "$url" --date "$(date -d tomorrow +%F)" --from 北京 --to 上海 --train G1 --every 0.01 \
  --count 1 --notify >"$work/events" 2>"$work/progress"
grep -q "^available" "$work/events" || { echo "no event: $(cat "$work/events" "$work/progress")" >&2; exit 1; }
if grep -q "notification" "$work/progress"; then
  echo "the notification failed: $(cat "$work/progress")" >&2
  exit 1
fi
for _ in $(seq 100); do
  dunstctl close-all
  dunstctl history >"$work/history"
  grep -q "G1" "$work/history" && break
  sleep 0.1
done
grep -q "G1" "$work/history" || { echo "not in the daemon's history: $(cat "$work/history")" >&2; exit 1; }
grep -q "北京" "$work/history" || { echo "the route is missing: $(cat "$work/history")" >&2; exit 1; }
echo "the daemon shows: $(grep -o '"summary"[^}]*' "$work/history" | head -1)"
