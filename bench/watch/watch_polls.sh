#!/usr/bin/env bash
# 10,000 polls of "morvane-query watch" against the demo service on loopback, one every
# millisecond: the watch's resident memory and open descriptors sampled as it runs (the first
# sample after POLLS/20 polls, the last at the end), and its CPU time per poll. Prints lines
# "figure<TAB>value<TAB>baseline<TAB>ratio". Builds nothing.
#
#   bench/watch/watch_polls.sh [BUILD_DIR] [POLLS]      defaults: build/release, 10000
set -euo pipefail

build=$(cd "${1:-build/release}" && pwd)
polls=${2:-10000}
query=$build/tools/morvane-query
demo=$build/tools/morvane-demo-service
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time not found (Debian package time)" >&2; exit 2; }

scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT

mkfifo "$scratch/port"
"$demo" --port 0 >"$scratch/port" &
pids+=($!)
read -r _ _ url <"$scratch/port"

day=$(date -d tomorrow +%F)
# Every poll writes a progress line on stderr; counting them tells how far the watch is.
/usr/bin/time -f "%U %S" -o "$scratch/cpu" "$query" watch --service "$url" --date "$day" --from 北京 --to 上海 \
  --every 0.001 --count "$polls" >/dev/null 2>"$scratch/progress" &
timer=$!
pids+=($timer)
watch_pid=""
while [[ -z $watch_pid ]]; do watch_pid=$(pgrep -P "$timer" -f "morvane-query watch" || true); done

sample() {  # "rss_kib fds"
  echo "$(awk '/^VmRSS:/ { print $2 }' "/proc/$watch_pid/status" 2>/dev/null) $(ls "/proc/$watch_pid/fd" 2>/dev/null | wc -l)"
}
first="" last=""
while kill -0 "$watch_pid" 2>/dev/null; do
  done_polls=$(grep -c "next poll" "$scratch/progress" || true)
  now=$(sample)
  [[ ${now%% *} =~ ^[0-9]+$ ]] || break
  if [[ -z $first ]] && ((done_polls >= polls / 20)); then first=$now; fi
  last=$now
  sleep 0.2
done
wait "$timer" || true
read -r user system <"$scratch/cpu"
first_rss=${first%% *} first_fds=${first##* } last_rss=${last%% *} last_fds=${last##* }
printf 'watch %s polls: resident KiB at the end\t%s\tafter %s polls %s\t%s\n' "$polls" "$last_rss" "$((polls / 20))" \
  "$first_rss" "$((last_rss - first_rss)) KiB"
printf 'watch %s polls: open descriptors at the end\t%s\tafter %s polls %s\t%s\n' "$polls" "$last_fds" \
  "$((polls / 20))" "$first_fds" "$((last_fds - first_fds))"
printf 'watch CPU per poll, ms\t%s\t-\t-\n' "$(awk -v u="$user" -v s="$system" -v n="$polls" 'BEGIN { printf "%.3f", (u + s) * 1000 / n }')"
