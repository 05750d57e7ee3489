#!/usr/bin/env bash
# "morvane-query watch --notify" against a real notification daemon (run it through
# tests/windows/with_notification_daemon.sh): the demo service's first answer has seats on every
# train, so the first poll's events must be in dunst's history as one notification that names the
# trains and their classes, and that has no timeout.
#   watch_notify_check.sh MORVANE_QUERY MORVANE_DEMO_SERVICE
set -euo pipefail
query=$1 demo=$2
work=$(mktemp -d)
trap 'kill "$demo_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
mkfifo "$work/port"
"$demo" --port 0 >"$work/port" &
demo_pid=$!
read -r _ _ url <"$work/port"

"$query" watch --service "$url" --date "$(date -d '+3 day' +%F)" --from 北京 --to 上海 --every 0.01 \
  --count 1 --notify >"$work/events" 2>"$work/progress"
[ "$(grep -c "^available" "$work/events")" -ge 2 ] || { echo "not several events: $(cat "$work/events" "$work/progress")" >&2; exit 1; }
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
python3 - "$work/history" <<'PY'
import json, re, sys
shown = json.load(open(sys.argv[1]))["data"][0]
assert len(shown) == 1, f"one notification for the poll, not {len(shown)}: {shown}"
body = shown[0]["body"]["data"]
# The day's first trains by name, each with its classes, the rest counted.
for wanted in ("北京", "G1", "二等座", "另有"):
    assert wanted in body, f"{wanted} is missing: {body}"
named = [line for line in body.split("\n") if re.match(r"^[GDCZTK]?\d+ \S+座|^[GDCZTK]?\d+ \S+卧", line)]
assert len(named) >= 2, f"not several trains with their classes: {body}"
assert shown[0]["timeout"]["data"] == 0, f"the alert would expire: {shown[0]['timeout']}"
print("the daemon shows:", shown[0]["summary"]["data"], "/", body.replace("\n", " / "))
PY
