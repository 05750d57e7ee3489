#pragma once

// The tools of the MCP server: their descriptions for tools/list and the calls themselves. The
// server (mcp_server.*) frames the messages and decides when a call runs; this side knows what a
// tool takes and answers.

#include <cstddef>
#include <functional>
#include <string_view>

#include "query/json_output.h"
#include "query/mcp_server.h"
#include "web/form_post_client.h"

namespace morvane::cli {

// What a call has from the server beside its arguments.
struct McpToolCall {
  const McpServerSettings& settings;
  // Cancelled by the server when the client cancels the request; the call's posts give up then.
  PostCancel* cancel = nullptr;
  // Set when the client asked for progress: a notification of its own line, written only before
  // the result's first piece (the reply's line is the call's from then on).
  std::function<void(std::size_t done, std::size_t total, std::string_view message)> progress = {};
};

// The "tools" array of the tools/list result.
const JsonDocument& McpToolDescriptions();

bool IsMcpTool(std::string_view name);

// Runs the tool `name` (IsMcpTool) and writes the JSON text of the tools/call result object
// through write, in one or more pieces, in order: the structured content streams out as the
// answer is cut. A bad argument or a failed query is a result with isError, never an exception;
// an exception (out of memory) escapes only once some of the result has gone out, and the
// server must then end the reply itself.
void CallMcpTool(std::string_view name, const JsonDocument& arguments, const McpToolCall& call,
                 const std::function<void(std::string_view)>& write);

}  // namespace morvane::cli
