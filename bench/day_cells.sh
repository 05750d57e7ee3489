#!/usr/bin/env bash
# The window's "查询多日余票" (the 15 days on sale of 北京 to 上海) beside one ticket query of the
# route (its baseline), RUNS times each, alternately, against the demo service in its own process:
# the median wall time of each, the window's CPU time (every thread) beside the service's for the
# same run (from /proc), and the requests a run makes, counted by the bench's answer server (the
# demo counts none). Lines "figure<TAB>ours<TAB>baseline<TAB>ratio". On loopback the days are not
# paced apart; against a service elsewhere a run waits at least 14 s more. Builds nothing.
#
#   bench/day_cells.sh [BUILD_DIR] [RUNS]      defaults: build/release, 9
set -euo pipefail

build=$(cd "${1:-build/release}" && pwd)
runs=${2:-9}
probe=$build/bench/window/morvane_day_cells_probe
demo=$build/tools/morvane-demo-service
server=$build/bench/morvane_answer_server
for tool in "$probe" "$demo" "$server"; do
  [[ -x $tool ]] || { echo "missing $tool (targets morvane_day_cells_probe, morvane-demo-service, morvane_answer_server)" >&2; exit 2; }
done
command -v curl >/dev/null || { echo "curl not found" >&2; exit 2; }

scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT

# A server's address from the line it writes first ("listening on URL", or a bare port).
started() {
  mkfifo "$scratch/line"
  "$@" >"$scratch/line" 2>/dev/null &
  pids+=($!)
  read -r line <"$scratch/line"
  rm "$scratch/line"
  started_pid=${pids[-1]}
  case "$line" in
    *http*) started_url=${line##* } ;;
    *) started_url=http://127.0.0.1:$line ;;
  esac
}
# Clock ticks of CPU (user and system) a process has used.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
value() { sed -n "s/.*\\b$1=\\([0-9.]*\\).*/\\1/p" <<<"$2"; }

started "$demo" --port 0 --now 10:30
demo_url=$started_url
demo_pid=$started_pid
tick_ms=$(awk -v hz="$(getconf CLK_TCK)" 'BEGIN { print 1000 / hz }')

# One timed run: "wall_ms window_cpu_ms service_cpu_ms".
timed() {
  local mode=$1 before line
  before=$(ticks "$demo_pid")
  line=$(QT_QPA_PLATFORM=offscreen "$probe" "$demo_url" "$mode" 2>"$scratch/err") || {
    echo "failed: $mode ($line $(tail -n 3 "$scratch/err"))" >&2
    exit 1
  }
  [[ $mode == --one || $(value answered "$line") == 15 ]] || { echo "days answered: $line" >&2; exit 1; }
  echo "$(value wall_ms "$line") $(value cpu_ms "$line") $(awk -v t="$(($(ticks "$demo_pid") - before))" -v ms="$tick_ms" 'BEGIN { print t * ms }')"
}

: >"$scratch/one"
: >"$scratch/days"
for ((i = 0; i < runs; i++)); do
  timed --one >>"$scratch/one"
  timed --days >>"$scratch/days"
done
column() { cut -d' ' -f"$2" "$scratch/$1" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
days_ms=$(column days 1)
one_ms=$(column one 1)
window_cpu=$(column days 2)
service_cpu=$(column days 3)
printf 'window 多日余票 (15 days) against the demo service, wall ms\t%s\tone query %s\t%s\n' "$days_ms" "$one_ms" \
  "$(ratio "$days_ms" "$one_ms")"
printf 'window 多日余票, CPU ms: the window beside the demo service\t%s\tservice %s\t%s\n' "$window_cpu" "$service_cpu" \
  "$(ratio "$window_cpu" "$service_cpu")"

# The requests, counted where they arrive.
started "$server" 4096
counter=$started_url
served() { curl -s "$counter/requests"; }
counted() {
  local before
  before=$(served)
  QT_QPA_PLATFORM=offscreen "$probe" "$counter" "$1" >/dev/null 2>&1 || true
  echo $(($(served) - before))
}
days_requests=$(counted --days)
one_requests=$(counted --one)
printf 'window 多日余票, requests a run (the server counts)\t%s\tone query %s\t%s\n' "$days_requests" "$one_requests" \
  "$(ratio "$days_requests" "$one_requests")"
