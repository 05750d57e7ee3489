#!/usr/bin/env bash
# The command-line client against curl on the same answers over loopback: a small one (a few
# trains) and a 10 MiB one (about 50,000 trains), RUNS times each, alternately. Prints, per
# answer, the median wall time and peak resident memory of "morvane-query tickets" (which
# receives, converts, cuts and prints every row) and of "curl" (which only receives), and
# their ratios, as lines "figure<TAB>ours<TAB>baseline<TAB>ratio", for the TSV table and for
# the typed JSON. Builds nothing. MORVANE_QUERY names another client binary to time (an older
# build, say).
#
#   bench/cli/cli_vs_curl.sh [BUILD_DIR] [RUNS]      defaults: build/release, 9
set -euo pipefail

build=$(cd "${1:-build/release}" && pwd)
runs=${2:-9}
query=${MORVANE_QUERY:-$build/tools/morvane-query}
server=$build/bench/morvane_answer_server
for tool in "$query" "$server"; do
  [[ -x $tool ]] || { echo "missing $tool (targets morvane-query, morvane_answer_server)" >&2; exit 2; }
done
command -v curl >/dev/null || { echo "curl not found" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time not found (Debian package time)" >&2; exit 2; }

scratch=$(mktemp -d)
servers=()
cleanup() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT

# Starts a server of the given answer size; its port goes to the named variable.
start_server() {
  local bytes=$1 fifo=$scratch/port.$1.$RANDOM
  mkfifo "$fifo"
  "$server" "$bytes" >"$fifo" &
  servers+=($!)
  read -r "$2" <"$fifo"
}

today=$(date +%F)
body="lx=0&nmonth3=01&nday3=01&startStation_ticketLeft=%E5%8C%97%E4%BA%AC&arriveStation_ticketLeft=%E4%B8%8A%E6%B5%B7"

# One timed run: wall milliseconds and peak resident KiB, as "ms kib".
timed() {
  local start end
  start=$EPOCHREALTIME
  /usr/bin/time -f %M -o "$scratch/rss" "$@" >/dev/null 2>"$scratch/err" || {
    echo "failed: $* ($(tail -n 3 "$scratch/err"))" >&2
    exit 1
  }
  end=$EPOCHREALTIME
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) * 1000 }') $(tail -n 1 "$scratch/rss")"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

measure() {
  local name=$1 bytes=$2 format=$3 port
  start_server "$bytes" port
  local url=http://127.0.0.1:$port
  : >"$scratch/ours" && : >"$scratch/curl"
  for ((i = 0; i <= runs; i++)); do
    local ours theirs
    ours=$(timed "$query" tickets --date "$today" --from 北京 --to 上海 --service "$url" --format "$format")
    theirs=$(timed curl -s -o /dev/null --data-binary "$body" "$url/TrainQuery/iframeLeftTicketByStation.jsp")
    ((i == 0)) && continue  # the first pair warms the page cache
    echo "$ours" >>"$scratch/ours"
    echo "$theirs" >>"$scratch/curl"
  done
  local ours_ms curl_ms ours_kib curl_kib
  ours_ms=$(cut -d' ' -f1 "$scratch/ours" | median)
  curl_ms=$(cut -d' ' -f1 "$scratch/curl" | median)
  ours_kib=$(cut -d' ' -f2 "$scratch/ours" | median)
  curl_kib=$(cut -d' ' -f2 "$scratch/curl" | median)
  printf 'cli %s answer %s, wall ms\t%s\t%s\t%s\n' "$name" "$format" "$ours_ms" "$curl_ms" "$(awk -v a="$ours_ms" -v b="$curl_ms" 'BEGIN { printf "%.2f", a / b }')"
  printf 'cli %s answer %s, peak KiB\t%s\t%s\t%s\n' "$name" "$format" "$ours_kib" "$curl_kib" "$(awk -v a="$ours_kib" -v b="$curl_kib" 'BEGIN { printf "%.2f", a / b }')"
  eval "peak_${name}_$format=$ours_kib"
}

measure small 4096 tsv
measure 10MiB $((10 * 1024 * 1024)) tsv
measure small 4096 json
measure 10MiB $((10 * 1024 * 1024)) json
peak_small=$peak_small_tsv
peak_10MiB=$peak_10MiB_tsv
# The growth of the peak from the small answer to the large one, against the large answer's size.
printf 'cli peak growth small to 10MiB, KiB\t%s\t%s\t%s\n' "$((peak_10MiB - peak_small))" "$((10 * 1024))" \
  "$(awk -v a="$((peak_10MiB - peak_small))" 'BEGIN { printf "%.2f", a / 10240 }')"
