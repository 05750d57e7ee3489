#!/usr/bin/env bash
# Installs what the build needs, builds everything in release mode and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
ctest --preset release "$@"
