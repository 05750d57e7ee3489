#!/usr/bin/env bash
# Builds the Debian package from the release build (what is built already is reused) and prints
# its path: build/release/morvane_VERSION_ARCH.deb. Install it with: sudo apt install ./THAT_PATH
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release
log=$(mktemp)
cpack --preset deb >"$log" 2>&1 || { cat "$log"; rm -f "$log"; exit 1; }
rm -f "$log"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release/CMakeCache.txt)
echo "build/release/morvane_${version}_$(dpkg --print-architecture).deb"
