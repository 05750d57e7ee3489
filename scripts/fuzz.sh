#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz") and runs each for SECONDS_PER_TARGET seconds
# (default 60), or until it has run RUNS_PER_TARGET inputs when that comes first, up to one target
# per processor at a time (FUZZ_JOBS at a time when set); every target, or only those named after
# the two numbers. Corpora grow in build/fuzz/corpus/,
# seeded from fuzz/seeds/; logs and crashing inputs go to build/fuzz/logs/ and
# build/fuzz/artifacts/. Exits non-zero when any target crashed.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
runs_wanted="${2:--1}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ] || ! [[ "$runs_wanted" =~ ^(-1|[1-9][0-9]*)$ ]]; then
  echo "usage: $0 [SECONDS_PER_TARGET [RUNS_PER_TARGET [TARGET...]]]" >&2
  exit 2
fi
shift $(($# < 2 ? $# : 2))

targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then
  for source in fuzz/*_fuzz.cpp; do
    targets+=("$(basename "$source" .cpp)")
  done
fi
for target in "${targets[@]}"; do
  if [ ! -f "fuzz/$target.cpp" ]; then
    echo "$0: no fuzz target $target (fuzz/$target.cpp)" >&2
    exit 2
  fi
done

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]}"

build=build/fuzz
mkdir -p "$build/logs"
# UBSan reports would otherwise be printed and the run go on.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
# A run frees far less than this between a free and any use after it, and a smaller quarantine
# reuses memory instead of touching fresh pages each run (twice the runs per second for the
# client's answer path).
export ASAN_OPTIONS="quarantine_size_mb=16${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

run_target() {
  local target="$1"
  local corpus="$build/corpus/$target"
  local artifacts="$build/artifacts/$target/"
  mkdir -p "$corpus" "$artifacts"
  if [ -d "fuzz/seeds/$target" ]; then
    cp -n "fuzz/seeds/$target"/* "$corpus"/ 2>/dev/null || true
  fi
  local status=0
  # -timeout: one input running this long counts as a hang.
  "$build/fuzz/$target" "$corpus" -max_total_time="$seconds" -runs="$runs_wanted" -timeout=25 -print_final_stats=1 \
    -artifact_prefix="$artifacts" </dev/null >"$build/logs/$target.log" 2>&1 || status=$?
  echo "$status" >"$build/logs/$target.status"
}

jobs_max="${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 1)}"
for target in "${targets[@]}"; do
  rm -f "$build/logs/$target.status"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do
    wait -n || true
  done
  echo "fuzzing $target for ${seconds}s"
  run_target "$target" &
done
wait

failed=0
printf '%-32s %12s  %s\n' target runs result
for target in "${targets[@]}"; do
  log="$build/logs/$target.log"
  status="$(cat "$build/logs/$target.status" 2>/dev/null || echo missing)"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  if [ "$status" = 0 ]; then
    result=ok
  else
    result="CRASHED (exit $status, log $log, input in $build/artifacts/$target/)"
    failed=1
  fi
  printf '%-32s %12s  %s\n' "$target" "${runs:-?}" "$result"
done
for target in "${targets[@]}"; do
  status="$(cat "$build/logs/$target.status" 2>/dev/null || echo missing)"
  if [ "$status" != 0 ]; then
    echo "--- $target ---"
    grep -E -A 25 '^==[0-9]+==|runtime error|^SUMMARY' "$build/logs/$target.log" | head -n 60 || tail -n 40 "$build/logs/$target.log"
  fi
done
exit "$failed"
