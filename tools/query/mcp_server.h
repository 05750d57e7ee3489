#pragma once

// "morvane-query mcp": the queries as tools of a Model Context Protocol server, JSON-RPC 2.0 over
// standard input and output, one message a line. Each tool call runs the matching command of the
// client with --format json, so the tools answer exactly what the commands print.

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "queries/query_dates.h"

namespace morvane::cli {

inline constexpr std::string_view kMcpProtocolVersion = "2025-06-18";
// A line longer than this is answered with an error and skipped, never kept whole.
inline constexpr std::size_t kMaxMcpMessageBytes = 4 << 20;

struct McpServerSettings {
  std::vector<std::string> service_options;  // --service, --timetable-service, --timeout as given
  std::function<CivilDate()> today;          // read at every call: a server may run past midnight
  std::filesystem::path directory;           // where services.ini is read
};

// Cuts input into lines as it arrives, in pieces of any size.
class McpLineReader final {
 public:
  struct Line {
    std::string text;
    bool too_long = false;  // the line was over kMaxMcpMessageBytes; text is empty
  };

  // The lines completed by bytes.
  std::vector<Line> Feed(std::string_view bytes);
  // What is left when the input ends: a line without its end, if any was begun.
  std::optional<std::string> End();

 private:
  std::string pending_;
  bool skipping_ = false;  // inside an over-long line, until its end
};

class McpServer final {
 public:
  McpServer(McpServerSettings settings, std::ostream& log);

  // The reply to one message, a line of JSON without its end; nothing for a notification or a
  // response.
  std::optional<std::string> Handle(std::string_view message);

  // The replies to the messages that bytes complete.
  std::vector<std::string> Feed(std::string_view bytes);
  // The end of the input: a message cut short is reported on the log, not answered.
  void End();

 private:
  McpServerSettings settings_;
  std::ostream& log_;
  McpLineReader reader_;
};

// Serves the input descriptor until it ends; replies go to out, logs to err. Returns the exit
// status (0 at the end of the input, 1 when the output cannot be written).
int RunMcpServer(int input, std::ostream& out, std::ostream& err, McpServerSettings settings);

}  // namespace morvane::cli
