#!/usr/bin/env bash
# Sources the bash completion of morvane-query and checks what it offers for a few command lines.
# Usage: completion_check.sh COMPLETION_FILE MORVANE_QUERY
set -uo pipefail
completion=$1
program=$2
# shellcheck source=/dev/null
source "$completion"
registered=$(complete -p morvane-query 2>&1)
failed=0
[ "$registered" = "complete -F _morvane_query morvane-query" ] || { echo "FAIL: complete -p says: $registered"; failed=1; }

# Each case: the words after the program (the last is the one completed, | between words), the
# words COMPREPLY must hold (blank-separated), those it must not (never empty: read drops a last
# empty field).
cases=(
  "|tickets fares agencies timetable watch stations mcp|--date"
  "ti|tickets timetable|fares"
  "--v|--version|tickets"
  "tickets|--d|--date --days --depart-after --depart-before|--train"
  "fares|--|--train --date --format --help|--days --reverse"
  "tickets|--reverse||--from --date|北京"
  "tickets|--from|北|北京 北海|上海 beijing"
  "tickets|--to|shangh|shanghai|上海"
  "tickets|--from|bj|北京 宝鸡|beijing"
  "watch|--seat|second_class,s|second_class,soft_seat second_class,soft_sleeper|soft_seat"
  "tickets|--seat|二|二等座|一等座"
  "tickets|--type|G,|G,D G,K G,O|D"
  "tickets|--format||tsv csv json|--date"
  "tickets|--sort|d|depart duration|arrive"
  "tickets|--date|=|$(TZ=Asia/Shanghai date +%F)|--from"
  "tickets|--date|=|$(TZ=Asia/Shanghai date -d '+14 days' +%F)|$(TZ=Asia/Shanghai date -d '+15 days' +%F)"
  "stations|上|上海|--format"
  "timetable|--train|||北京 --help"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r -a fields <<<"$entry"
  wanted=${fields[-2]}
  unwanted=${fields[-1]}
  line=("$program" "${fields[@]:0:${#fields[@]}-2}")
  COMP_WORDS=("${line[@]}")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _morvane_query
  offered=" ${COMPREPLY[*]} "
  for word in $wanted; do
    [[ $offered == *" $word "* ]] || { echo "FAIL: [${line[*]:1}] offers '$offered', lacks $word"; failed=1; }
  done
  for word in $unwanted; do
    [[ $offered != *" $word "* ]] || { echo "FAIL: [${line[*]:1}] offers '$offered', with $word"; failed=1; }
  done
done
[ "$failed" = 0 ] && echo "${#cases[@]} command lines complete as expected"
exit "$failed"
