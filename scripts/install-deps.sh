#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the run command need, and any further
# packages named as arguments (the developer scripts' own tools).
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libcurl4-openssl-dev libicu-dev libpsl-dev publicsuffix libcpp-httplib-dev tzdata
  libcli11-dev nlohmann-json3-dev python3-jsonschema libsystemd-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth x11-utils openbox fonts-wqy-microhei desktop-file-utils dbus-daemon dunst
  at-spi2-core python3-pyatspi
  python3 dpkg-dev lintian appstream man-db bash-completion
  "$@"
)
# The MCP server's test runs the protocol's official client on Node.js: Debian's unless the
# machine has one already (a packaged newer one would conflict with Debian's npm).
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi
# The client library for that test, at the version tests/mcp/package-lock.json pins.
if [ ! -d tests/mcp/node_modules/@modelcontextprotocol/sdk ]; then
  (cd "$(dirname "$0")/../tests/mcp" && npm ci --no-audit --no-fund --loglevel=error)
fi
