#!/usr/bin/env bash
# The main window's resident memory once a long answer of short trains is shown, against the same
# window shown before the query (its own baseline, in the same process), with the analysis tree
# expanded (as on a first run) and collapsed: for each train count, the answer's size, the growth
# of the resident set and its ratio to the answer's size, the growth of anonymous memory alone
# (without the shared libraries the first request loads, the same for any answer), the peak
# during the query and the time from the click to the painted window. The answer comes from morvane_answer_server in its own process. Builds nothing.
#
#   bench/long_answer.sh [BUILD_DIR] [TRAINS...]     defaults: build/release, 100000 1000000
set -euo pipefail

build=$(cd "${1:-build/release}" && pwd)
shift || true
counts=("$@")
[[ ${#counts[@]} -gt 0 ]] || counts=(100000 1000000)
probe=$build/bench/window/morvane_long_answer_probe
server=$build/bench/morvane_answer_server
for tool in "$probe" "$server"; do
  [[ -x $tool ]] || { echo "missing $tool (targets morvane_long_answer_probe, morvane_answer_server)" >&2; exit 2; }
done

scratch=$(mktemp -d)
server_pid=
cleanup() {
  [[ -z $server_pid ]] || kill "$server_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

printf 'trains\tanswer_kib\ttree\tshown_kib\tgrowth_kib\tgrowth/answer\tanon_growth/answer\tpeak_kib\tquery_ms\n'
for trains in "${counts[@]}"; do
  mkfifo "$scratch/port"
  "$server" --short-trains "$trains" >"$scratch/port" 2>"$scratch/size" &
  server_pid=$!
  read -r port <"$scratch/port"
  rm "$scratch/port"
  bytes=$(sed -n 's/^answer_bytes=//p' "$scratch/size")
  for tree in expanded collapsed; do
    arguments=()
    [[ $tree == collapsed ]] && arguments=(--collapsed)
    line=$(QT_QPA_PLATFORM=offscreen "$probe" "http://127.0.0.1:$port" "${arguments[@]}" 2>/dev/null)
    value() { sed -n "s/.*\\b$1=\\([0-9-]*\\).*/\\1/p" <<<"$line"; }
    [[ $(value rows) == "$trains" ]] || { echo "the window shows $(value rows) of $trains trains" >&2; exit 1; }
    awk -v t="$trains" -v b="$bytes" -v tree="$tree" -v s="$(value shown_kib)" -v g="$(value growth_kib)" \
      -v a="$(value anon_growth_kib)" -v p="$(value peak_kib)" -v q="$(value query_ms)" \
      'BEGIN { printf "%d\t%d\t%s\t%d\t%d\t%.2f\t%.2f\t%d\t%d\n", t, b / 1024, tree, s, g, g * 1024 / b, a * 1024 / b, p, q }'
  done
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=
done
