#include "query/mcp_server.h"

#include <unistd.h>

#include <cerrno>

#include "query/json_output.h"
#include "query/mcp_tools.h"

#ifndef MORVANE_VERSION
#define MORVANE_VERSION "unknown"
#endif

namespace morvane::cli {

namespace {

using Json = JsonDocument;

constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;

// Protocol versions this server speaks, newest first; an older client gets its own version back.
constexpr std::string_view kKnownProtocolVersions[] = {kMcpProtocolVersion, "2025-03-26", "2024-11-05"};

// JSON nested deeper than this is refused before it is parsed: no tool argument needs more than a
// few levels, and a parse or a copy of a deep document recurses once a level.
constexpr int kMostNesting = 64;

Json ErrorReply(const Json& id, int code, std::string_view message) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

// Whether text, read as JSON, opens no more than limit arrays and objects inside each other. Strings
// are passed over with their escapes; the rest of the syntax is the parser's business.
bool NestingWithin(std::string_view text, int limit) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

}  // namespace

std::vector<McpLineReader::Line> McpLineReader::Feed(std::string_view bytes) {
  std::vector<Line> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    if (skipping_) {
      if (end != std::string_view::npos) skipping_ = false;
    } else if (pending_.size() + piece.size() > kMaxMcpMessageBytes) {
      pending_.clear();
      pending_.shrink_to_fit();
      lines.push_back({"", true});
      skipping_ = end == std::string_view::npos;
    } else {
      pending_.append(piece);
      if (end != std::string_view::npos) {
        if (!pending_.empty() && pending_.back() == '\r') pending_.pop_back();
        lines.push_back({std::move(pending_), false});
        pending_.clear();
      }
    }
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

std::optional<std::string> McpLineReader::End() {
  if (pending_.find_first_not_of(" \t\r") == std::string::npos) return std::nullopt;
  return std::exchange(pending_, std::string());
}

McpServer::McpServer(McpServerSettings settings, std::ostream& log) : settings_(std::move(settings)), log_(log) {}

std::vector<std::string> McpServer::Feed(std::string_view bytes) {
  std::vector<std::string> replies;
  for (McpLineReader::Line& line : reader_.Feed(bytes)) {
    if (line.too_long) {
      log_ << "morvane-query mcp: a message over " << kMaxMcpMessageBytes << " bytes was skipped\n";
      std::string reply;
      AppendJson(reply, ErrorReply(nullptr, kInvalidRequest, "message too long: over 4 MiB"));
      replies.push_back(std::move(reply));
      continue;
    }
    if (auto reply = Handle(line.text)) replies.push_back(std::move(*reply));
  }
  return replies;
}

void McpServer::End() {
  if (const auto rest = reader_.End()) {
    log_ << "morvane-query mcp: the input ended inside a message of " << rest->size() << " bytes; it is not answered\n";
  }
}

std::optional<std::string> McpServer::Handle(std::string_view message) {
  if (message.find_first_not_of(" \t\r") == std::string_view::npos) return std::nullopt;
  const auto reply = [](const Json& value) {
    std::string text;
    AppendJson(text, value);
    return text;
  };
  if (!NestingWithin(message, kMostNesting)) {
    return reply(ErrorReply(nullptr, kInvalidRequest,
                            "invalid request: nested deeper than " + std::to_string(kMostNesting) + " levels"));
  }
  const Json request = Json::parse(message, nullptr, false);
  if (request.is_discarded()) return reply(ErrorReply(nullptr, kParseError, "parse error: the line is not JSON"));
  if (!request.is_object()) {
    return reply(ErrorReply(nullptr, kInvalidRequest, "invalid request: a message is one JSON object (no batches)"));
  }
  const bool has_id = request.contains("id");
  const Json id = has_id ? request["id"] : Json(nullptr);
  if (has_id && !id.is_string() && !id.is_number_integer()) {
    return reply(ErrorReply(nullptr, kInvalidRequest, "invalid request: the id is a string or an integer"));
  }
  if (!request.contains("method")) {
    // A response (this server asks nothing) is passed over; anything else without a method is no request.
    if (request.contains("result") || request.contains("error") || !has_id) return std::nullopt;
    return reply(ErrorReply(id, kInvalidRequest, "invalid request: a request names its method"));
  }
  if (request.value("jsonrpc", Json()) != "2.0" || !request["method"].is_string()) {
    return has_id ? std::optional(reply(ErrorReply(id, kInvalidRequest, "invalid request: not JSON-RPC 2.0")))
                  : std::nullopt;
  }
  const std::string method = request["method"];
  if (!has_id) return std::nullopt;  // notifications: initialized, cancelled, and any other
  const Json params = request.contains("params") ? request["params"] : Json::object();
  if (!params.is_object()) return reply(ErrorReply(id, kInvalidParams, "invalid params: params is an object"));

  Json result;
  if (method == "initialize") {
    const Json asked = params.value("protocolVersion", Json());
    std::string_view version = kMcpProtocolVersion;
    for (const std::string_view known : kKnownProtocolVersions) {
      if (asked == known) version = known;
    }
    result = {{"protocolVersion", version},
              {"capabilities", {{"tools", {{"listChanged", false}}}}},
              {"serverInfo", {{"name", "morvane"}, {"title", "Morvane"}, {"version", MORVANE_VERSION}}},
              {"instructions",
               "Remaining tickets, fares, stops and ticket sales agencies of the railway in mainland China. "
               "Call current_date for the days on sale and stations for exact station names first. "
               "中国铁路余票、票价、时刻和代售点查询。"}};
  } else if (method == "ping") {
    result = Json::object();
  } else if (method == "tools/list") {
    result = {{"tools", McpToolDescriptions()}};
  } else if (method == "tools/call") {
    if (!params.contains("name") || !params["name"].is_string()) {
      return reply(ErrorReply(id, kInvalidParams, "invalid params: tools/call needs the tool's name"));
    }
    const std::string name = params["name"];
    if (!IsMcpTool(name)) return reply(ErrorReply(id, kInvalidParams, "unknown tool \"" + name + "\""));
    const Json arguments = params.contains("arguments") ? params["arguments"] : Json::object();
    if (!arguments.is_object()) return reply(ErrorReply(id, kInvalidParams, "invalid params: arguments is an object"));
    std::string text = R"({"jsonrpc":"2.0","id":)";
    AppendJson(text, id);
    text += R"(,"result":)";
    CallMcpTool(name, arguments, McpToolCall{settings_}, [&text](std::string_view piece) { text.append(piece); });
    text += '}';
    return text;
  } else {
    return reply(ErrorReply(id, kMethodNotFound, "method not found: " + method));
  }
  return reply({{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

int RunMcpServer(int input, std::ostream& out, std::ostream& err, McpServerSettings settings) {
  McpServer server(std::move(settings), err);
  std::string chunk(64 * 1024, '\0');
  for (;;) {
    const ssize_t got = read(input, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (const std::string& reply : server.Feed(std::string_view(chunk.data(), static_cast<std::size_t>(got)))) {
      out << reply << '\n';
    }
    out.flush();
    if (!out) {
      err << "morvane-query mcp: the output could not be written\n";
      return 1;
    }
  }
  server.End();
  return 0;
}

}  // namespace morvane::cli
