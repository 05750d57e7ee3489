#!/usr/bin/env bash
# "morvane-query transfers" (合肥 to 北京, tomorrow) against the demo service, whose clock stands
# still at 08:00, beside a one-day "tickets" run of the same route, RUNS times each, alternately:
# the median wall time, the requests a run made, and the CPU time of the client beside the
# service's own for the same run, as lines "figure<TAB>ours<TAB>baseline<TAB>ratio". On loopback
# the requests are not paced apart; against a service elsewhere the 13 requests wait 12 s more.
#
#   bench/cli/transfers.sh [BUILD_DIR] [RUNS]      defaults: build/release, 9
set -euo pipefail

build=$(cd "${1:-build/release}" && pwd)
runs=${2:-9}
query=$build/tools/morvane-query
service=$build/tools/morvane-demo-service
for tool in "$query" "$service"; do
  [[ -x $tool ]] || { echo "missing $tool (targets morvane-query, morvane-demo-service)" >&2; exit 2; }
done

scratch=$(mktemp -d)
service_pid=
cleanup() {
  [[ -n $service_pid ]] && kill "$service_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

mkfifo "$scratch/out"
"$service" --port 0 --now 08:00 --speed 0 >"$scratch/out" 2>/dev/null &
service_pid=$!
read -r _ _ url <"$scratch/out"
day=$(TZ=Asia/Shanghai date -d tomorrow +%F)
ticks=$(getconf CLK_TCK)

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The service's CPU time so far, in ms (utime and stime of /proc/PID/stat).
service_cpu() { awk -v t="$ticks" '{ printf "%.1f", ($14 + $15) * 1000 / t }' "/proc/$service_pid/stat"; }

# One timed run: "wall_ms requests client_cpu_ms service_cpu_ms".
timed() {
  local before start end cpu requests
  before=$(service_cpu)
  start=$EPOCHREALTIME
  TIMEFORMAT='%3U %3S'
  { time "$query" "$@" --service "$url" --date "$day" --from 合肥 --to 北京 --format json \
      >"$scratch/json" 2>"$scratch/err"; } 2>"$scratch/time" || {
    echo "failed: $1 ($(tail -n 3 "$scratch/err"))" >&2
    exit 1
  }
  end=$EPOCHREALTIME
  cpu=$(awk '{ printf "%.1f", ($1 + $2) * 1000 }' "$scratch/time")
  requests=$(python3 -c 'import json,sys; print(json.load(sys.stdin).get("requests", 1))' <"$scratch/json")
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) * 1000 }') $requests $cpu" \
       "$(awk -v a="$before" -v b="$(service_cpu)" 'BEGIN { printf "%.1f", b - a }')"
}

: >"$scratch/transfers"
: >"$scratch/tickets"
for ((i = 0; i < runs; i++)); do
  timed transfers >>"$scratch/transfers"
  timed tickets >>"$scratch/tickets"
done
field() { cut -d' ' -f"$2" "$scratch/$1" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
printf 'transfers 合肥-北京 against the demo, wall ms\t%s\t%s\t%s\n' "$(field transfers 1)" "$(field tickets 1)" \
  "$(ratio "$(field transfers 1)" "$(field tickets 1)")"
printf 'transfers, requests a run\t%s\t%s\t%s\n' "$(cut -d' ' -f2 "$scratch/transfers" | sort -u | paste -sd/)" \
  "$(cut -d' ' -f2 "$scratch/tickets" | sort -u | paste -sd/)" "-"
printf 'transfers, client CPU ms beside the service'"'"'s\t%s\t%s\t%s\n' "$(field transfers 3)" "$(field transfers 4)" \
  "$(ratio "$(field transfers 3)" "$(field transfers 4)")"
