// One tools/call of the MCP tools straight through CallMcpTool, its result written to standard
// output piece by piece as the call hands the pieces over: the memory of a call when the server
// streams the reply, apart from how the server frames it.
//
//   morvane_mcp_call SERVICE_URL TOOL ARGUMENTS_JSON

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "queries/query_dates.h"
#include "query/mcp_tools.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: morvane_mcp_call SERVICE_URL TOOL ARGUMENTS_JSON\n";
    return 2;
  }
  const morvane::cli::McpServerSettings settings{
      {std::string("--service=") + argv[1]}, [] { return morvane::ChinaToday(); }, "/nonexistent"};
  const auto arguments = morvane::cli::JsonDocument::parse(argv[3]);
  morvane::cli::CallMcpTool(argv[2], arguments, morvane::cli::McpToolCall{settings},
                            [](std::string_view piece) { std::fwrite(piece.data(), 1, piece.size(), stdout); });
  std::fputc('\n', stdout);
  return 0;
}
