#!/usr/bin/env bash
# Runs the MCP client test with the official SDK installed by scripts/install-deps.sh.
#   run_mcp_client_test.sh MORVANE_QUERY MORVANE_DEMO_SERVICE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -d "$here/node_modules/@modelcontextprotocol/sdk" ]; then
  echo "the MCP SDK is not installed: run scripts/install-deps.sh" >&2
  exit 1
fi
exec node "$here/mcp_client_test.mjs" "$@"
