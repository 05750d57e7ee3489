#!/usr/bin/env bash
# Builds the program and the demo service, starts the demo service on its default address and
# then the program, which talks to it by default. The service stops when the program ends.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release
cmake --build --preset release --target morvane morvane-demo-service morvane-query
build/release/tools/morvane-demo-service &
service_pid=$!
trap 'kill "$service_pid" 2>/dev/null || true' EXIT
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  build/release/src/morvane
else
  echo "No display found: running the program under xvfb-run (nothing will be visible)." >&2
  xvfb-run -a build/release/src/morvane
fi
