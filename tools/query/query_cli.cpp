#include "query/query_cli.h"

#include <algorithm>
#include <exception>
#include <string_view>

#include "query/cli_options.h"
#include "query/service_argument.h"
#include "query/tickets_command.h"

namespace morvane::cli {

namespace {

struct CommandEntry {
  std::string_view name;
  std::string_view synopsis;
  std::vector<std::string_view> options;  // accepted option names, without "--"
  int (*run)(const CommandOptions& options, std::ostream& out, std::ostream& err);
};

const std::vector<CommandEntry>& Commands() {
  static const std::vector<CommandEntry> commands{
      {"tickets", "--date YYYY-MM-DD --from STATION --to STATION",
       {"date", "from", "to", "service", "format"}, &RunTicketsCommand},
  };
  return commands;
}

void WriteUsage(std::ostream& stream) {
  stream << "usage: morvane-query COMMAND [OPTIONS]\n\ncommands:\n";
  for (const CommandEntry& command : Commands()) {
    stream << "  " << command.name << ' ' << command.synopsis << '\n';
  }
  stream << "\ncommon options:\n"
            "  --service URL        ticket query service (default http://127.0.0.1:18080)\n"
            "  --format tsv|json    output format (default tsv)\n"
            "  --help               show this text\n";
}

int BadUsage(std::string_view problem, std::ostream& err) {
  err << "morvane-query: " << problem << '\n';
  WriteUsage(err);
  return kExitBadUsage;
}

}  // namespace

int RunQueryCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (std::find(args.begin(), args.end(), "--help") != args.end()) {
    WriteUsage(out);
    return kExitSuccess;
  }
  if (args.empty()) return BadUsage("no command given", err);

  const auto& commands = Commands();
  const auto command = std::find_if(commands.begin(), commands.end(),
                                    [&](const CommandEntry& entry) { return entry.name == args[0]; });
  if (command == commands.end()) return BadUsage("unknown command \"" + args[0] + "\"", err);

  CommandOptions options;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg.substr(0, 2) != "--") return BadUsage("unexpected argument \"" + args[i] + "\"", err);
    const std::size_t equals = arg.find('=');
    const std::string name(arg.substr(2, equals == std::string_view::npos ? arg.npos : equals - 2));
    if (std::find(command->options.begin(), command->options.end(), name) == command->options.end()) {
      return BadUsage("unknown option \"--" + name + "\" for " + std::string(command->name), err);
    }
    if (equals != std::string_view::npos) {
      options.Set(name, std::string(arg.substr(equals + 1)));
    } else if (i + 1 < args.size()) {
      options.Set(name, args[++i]);
    } else {
      return BadUsage("option \"--" + name + "\" needs a value", err);
    }
  }

  try {
    return command->run(options, out, err);
  } catch (const std::exception& failure) {
    WriteFailureDetail(failure.what(), err);
    return kExitServiceFailed;
  }
}

}  // namespace morvane::cli
