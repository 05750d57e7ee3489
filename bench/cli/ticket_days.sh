#!/usr/bin/env bash
# "morvane-query tickets --days 15" beside a one-day run against a local answer server (a small
# answer of a few trains), RUNS times each, alternately: the median wall time of each and the
# requests each run made (the server counts its POSTs), as lines
# "figure<TAB>ours<TAB>baseline<TAB>ratio". On loopback the days are not paced apart; against a
# service elsewhere a run of 15 days waits at least 14 s more.
#
#   bench/cli/ticket_days.sh [BUILD_DIR] [RUNS]      defaults: build/release, 9
set -euo pipefail

build=$(cd "${1:-build/release}" && pwd)
runs=${2:-9}
query=$build/tools/morvane-query
server=$build/bench/morvane_answer_server
for tool in "$query" "$server"; do
  [[ -x $tool ]] || { echo "missing $tool (targets morvane-query, morvane_answer_server)" >&2; exit 2; }
done
command -v curl >/dev/null || { echo "curl not found" >&2; exit 2; }

scratch=$(mktemp -d)
server_pid=
cleanup() {
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

mkfifo "$scratch/port"
"$server" 4096 >"$scratch/port" &
server_pid=$!
read -r port <"$scratch/port"
url=http://127.0.0.1:$port
day=$(TZ=Asia/Shanghai date +%F)

served() { curl -s "$url/requests"; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One timed run of N days: "ms requests".
timed() {
  local days=$1 before start end
  before=$(served)
  start=$EPOCHREALTIME
  "$query" tickets --service "$url" --date "$day" --from 北京 --to 上海 --days "$days" >/dev/null 2>"$scratch/err" || {
    echo "failed: tickets --days $days ($(tail -n 3 "$scratch/err"))" >&2
    exit 1
  }
  end=$EPOCHREALTIME
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) * 1000 }') $(($(served) - before))"
}

: >"$scratch/1"
: >"$scratch/15"
for ((i = 0; i < runs; i++)); do
  timed 1 >>"$scratch/1"
  timed 15 >>"$scratch/15"
done
one_ms=$(cut -d' ' -f1 "$scratch/1" | median)
many_ms=$(cut -d' ' -f1 "$scratch/15" | median)
one_requests=$(cut -d' ' -f2 "$scratch/1" | sort -u | paste -sd/)
many_requests=$(cut -d' ' -f2 "$scratch/15" | sort -u | paste -sd/)
printf 'tickets --days 15 on loopback, wall ms\t%s\t%s\t%s\n' "$many_ms" "$one_ms" \
  "$(awk -v a="$many_ms" -v b="$one_ms" 'BEGIN { printf "%.2f", a / b }')"
printf 'tickets --days 15, requests a run\t%s\t%s\t%s\n' "$many_requests" "$one_requests" \
  "$(awk -v a="$many_requests" -v b="$one_requests" 'BEGIN { printf "%.0f", a / b }')"
