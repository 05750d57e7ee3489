// The MCP server on any input, in two pieces: every reply is one line holding one JSON-RPC
// object, and nothing crashes or reads past the input.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "query/mcp_server.h"

namespace {

// Checks every reply as it is written: one line holding one JSON-RPC object.
class CheckedReplies final : public morvane::cli::McpReplyOutput {
 public:
  void Write(std::string_view piece) override { line_.append(piece); }
  bool EndLine() override {
    if (line_.find('\n') != std::string::npos) __builtin_trap();
    const nlohmann::json message = nlohmann::json::parse(line_, nullptr, false);
    if (!message.is_object() || message.value("jsonrpc", "") != "2.0") __builtin_trap();
    line_.clear();
    return true;
  }

 private:
  std::string line_;  // the server writes a line at a time, under its lock
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Tool calls that ask a service meet a closed port at once.
  morvane::cli::McpServerSettings settings{{"--service=http://127.0.0.1:1", "--timetable-service=http://127.0.0.1:1",
                                            "--timeout=0.5"},
                                           [] { return morvane::CivilDate{2031, 5, 1}; },
                                           "/nonexistent"};
  std::ostringstream log;
  CheckedReplies replies;
  morvane::cli::McpServer server(settings, replies, log, {.workers = 1});
  const std::size_t cut = size == 0 ? 0 : data[0] % size;
  for (const std::string_view piece : {bytes.substr(0, cut), bytes.substr(cut)}) server.Feed(piece);
  server.End();
  server.Finish();
  return 0;
}
