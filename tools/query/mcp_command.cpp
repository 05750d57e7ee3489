#include "query/mcp_command.h"

#include <signal.h>

#include "query/mcp_server.h"

namespace morvane::cli {

int RunMcpCommand(const CommandOptions& options, const CliContext& context, std::ostream& out,
                  std::ostream& err) {
  McpServerSettings settings;
  for (const char* name : {"service", "timetable-service", "timeout"}) {
    if (const auto value = options.Get(name))
      settings.service_options.push_back("--" + std::string(name) + "=" + *value);
  }
  settings.today = context.clock ? context.clock : [today = StartDay(context)] { return today; };
  settings.directory = context.directory;
  // A client that has gone is a failed write (EPIPE) to report and end on, not a signal that kills
  // the server while calls are in flight.
  signal(SIGPIPE, SIG_IGN);
  err << "morvane-query mcp: serving the Model Context Protocol on standard input and output\n";
  return RunMcpServer(context.input, out, err, std::move(settings));
}

}  // namespace morvane::cli
