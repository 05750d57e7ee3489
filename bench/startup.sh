#!/usr/bin/env bash
# Start-up to the first painted frame and resident memory of the program's main window against a
# bare Qt main window (menu bar, 16-column table, 800 x 600), and against the same bare window with
# the program's Chinese menu titles and column captions ("bare cjk": the share of CJK fonts and
# text layout, which any window showing these texts pays). The probes run alternately, RUNS
# times each, in a scratch directory without services.ini; "morvane" finds an init.ini as a
# previous run leaves it, "first run" finds none (and so also opens the usage note). Builds nothing.
#
#   bench/startup.sh [BUILD_DIR] [RUNS] [--xvfb]     defaults: build/release, 15, offscreen only
set -euo pipefail

build=build/release
runs=15
xvfb=no
for argument in "$@"; do
  case "$argument" in
    --xvfb) xvfb=yes ;;
    --on-this-display) xvfb=inside ;;  # the script itself, under xvfb-run
    '' | *[!0-9]*) build=$argument ;;
    *) runs=$argument ;;
  esac
done
build=$(cd "$build" && pwd)
self=$(realpath "$0")
ours=$build/bench/window/morvane_startup_probe
bare=$build/bench/window/morvane_bare_window_probe
for probe in "$ours" "$bare"; do
  [[ -x $probe ]] || { echo "missing $probe (targets morvane_startup_probe, morvane_bare_window_probe)" >&2; exit 2; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

# One run, its key=value line tagged with the case. The launch time is the shell's own clock,
# read without a fork just before the probe's fork and exec.
run() {
  local tag=$1 probe=$2 platform=$3
  case "$tag" in
    morvane) printf '[init]\r\nstart=\r\narrive=\r\nexpand=1\r\n' >init.ini ;;
    first) rm -f init.ini ;;
  esac
  local line arguments=()
  [[ $tag == bare_cjk ]] && arguments=(--chinese)
  line=$(MORVANE_LAUNCH_TIME=$EPOCHREALTIME QT_QPA_PLATFORM=$platform "$probe" "${arguments[@]}" 2>/dev/null)
  echo "case=$tag $line"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
medianof() { grep "case=$1 " "$3" | sed -n "s/.*\\b$2=\\([0-9.]*\\).*/\\1/p" | median; }

measure() {
  local platform=$1 out=$scratch/$1.txt
  : >"$out"
  run morvane "$ours" "$platform" >/dev/null  # page cache warm for every probe
  run bare "$bare" "$platform" >/dev/null
  for ((i = 0; i < runs; i++)); do
    run morvane "$ours" "$platform" >>"$out"
    run bare "$bare" "$platform" >>"$out"
    run first "$ours" "$platform" >>"$out"
    run bare_cjk "$bare" "$platform" >>"$out"
  done
  local keys=(startup_ms cpu_ms rss_kib hwm_kib rss_anon_kib)
  printf '%-10s %-10s' "$platform" median
  printf ' %13s' "${keys[@]}"
  echo
  declare -A value
  for tag in morvane first bare bare_cjk; do
    printf '%-10s %-10s' "" "$([[ $tag == first ]] && echo 'first run' || echo "$tag")"
    for key in "${keys[@]}"; do
      value[$tag.$key]=$(medianof "$tag" "$key" "$out")
      printf ' %13.1f' "${value[$tag.$key]}"
    done
    echo
  done
  for tag in morvane first; do
    printf '%-10s %-10s' "" "$([[ $tag == first ]] && echo 'first/bare' || echo 'ours/bare')"
    for key in "${keys[@]}"; do
      awk -v a="${value[$tag.$key]}" -v b="${value[bare.$key]}" 'BEGIN { printf " %13.2f", a / b }'
    done
    echo
  done
  printf '%-10s %-10s' "" "ours/cjk"
  for key in "${keys[@]}"; do
    awk -v a="${value[morvane.$key]}" -v b="${value[bare_cjk.$key]}" 'BEGIN { printf " %13.2f", a / b }'
  done
  echo
}

if [[ $xvfb == inside ]]; then
  measure xcb
  exit
fi
echo "$runs runs of each, alternating; $(nproc) cores, load average $(cut -d' ' -f1 /proc/loadavg) at the start"
measure offscreen
if [[ $xvfb == yes ]]; then
  if command -v xvfb-run >/dev/null; then
    # One X server for all runs: its own start-up is not the program's.
    xvfb-run -a -s "-screen 0 1280x1024x24" "$self" "$build" "$runs" --on-this-display
  else
    echo "xvfb-run not found; measured offscreen only" >&2
  fi
fi
