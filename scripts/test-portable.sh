#!/usr/bin/env bash
# Builds the plain loops of the scan kernels and the table writer instead of their SSE2 paths and
# runs the tests that reach them: the core tests and the table writer's. The test binaries run
# whole, not through ctest (one process per test takes a minute more); `ctest --preset portable`
# runs the same core tests one by one.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset portable
cmake --build --preset portable
build/portable/tests/morvane_core_tests "$@"
build/portable/tests/morvane_tool_tests --gtest_filter='TableWriterTest.*:TerminalSafeTest.*:CsvFieldTest.*'
