#include "query/query_cli.h"

#include <algorithm>
#include <exception>
#include <string_view>

#include "queries/ticket_service.h"
#include "query/agencies_command.h"
#include "query/cli_options.h"
#include "query/fares_command.h"
#include "query/service_argument.h"
#include "query/tickets_command.h"
#include "query/timetable_command.h"
#include "settings/service_settings.h"
#include "web/text_primitives.h"

namespace morvane::cli {

namespace {

struct CommandEntry {
  std::string_view name;
  std::string_view synopsis;
  std::string_view example;
  std::vector<std::string_view> options;  // accepted option names, without "--"
  int (*run)(const CommandOptions& options, const CliContext& context, std::ostream& out, std::ostream& err);
};

// Accepted by every command.
const std::vector<std::string_view>& CommonOptions() {
  static const std::vector<std::string_view> common{"service", "timetable-service", "format", "timeout"};
  return common;
}

const std::vector<CommandEntry>& Commands() {
  static const std::vector<CommandEntry> commands{
      {"tickets", "--date YYYY-MM-DD --from STATION --to STATION",
       "morvane-query tickets --date 2026-12-20 --from 北京 --to 上海",
       {"date", "from", "to"}, &RunTicketsCommand},
      {"fares", "--date YYYY-MM-DD --from STATION --to STATION --train CODE",
       "morvane-query fares --date 2026-12-20 --from 北京 --to 上海 --train G7",
       {"date", "from", "to", "train"}, &RunFaresCommand},
      {"agencies", "(--city CITY [--filter TEXT] | --station STATION)",
       "morvane-query agencies --city 石家庄 --filter 中山路",
       {"city", "filter", "station"}, &RunAgenciesCommand},
      {"timetable", "--train CODE", "morvane-query timetable --train K101", {"train"}, &RunTimetableCommand},
  };
  return commands;
}

void WriteUsage(std::ostream& stream) {
  stream << "usage: morvane-query COMMAND [OPTIONS]\n\ncommands:\n";
  for (const CommandEntry& command : Commands()) {
    stream << "  " << command.name << ' ' << command.synopsis << '\n';
  }
  stream << "\noptions:\n"
            "  --date YYYY-MM-DD          travel day: today or one of the 14 days after it\n"
            "  --from STATION             departure station (a name of the station list; others\n"
            "                             are asked for too)\n"
            "  --to STATION               arrival station\n"
            "  --train CODE               fares: the train code of a row of the tickets list (K101);\n"
            "                             timetable: the train whose stops are listed\n"
            "  --city CITY                agencies: a city of the city lists (石家庄)\n"
            "  --filter TEXT              agencies with --city: only addresses that contain TEXT\n"
            "  --station STATION          agencies: the city of a station text, as the station\n"
            "                             menu items take it (the text before its first blank)\n"
            "  --service URL              ticket query service, http://HOST[:PORT]\n"
            "                             (default: services.ini, else "
         << kDefaultServiceBase << ")\n"
         << "  --timetable-service URL    timetable site, http://HOST[:PORT] (the same defaults)\n"
            "  --format tsv|csv|json      output format (default tsv)\n"
            "  --timeout SECONDS          give up on a service that has not answered by then\n"
            "                             (default: services.ini's RequestTimeout, else 120)\n"
            "  --help                     show this text\n"
            "\nexamples:\n";
  for (const CommandEntry& command : Commands()) stream << "  " << command.example << '\n';
  stream << "\nexit status: 0 success, 1 the service failed or refused or the output could not be\n"
            "             written, 2 bad usage or input\n";
}

// services.ini, with --service and --timetable-service over it. False after a usage error.
bool ResolveServices(CommandOptions& options, const CliContext& context, std::ostream& err, int& status) {
  const ServiceSettings settings = LoadServiceSettings(context.directory);
  if (!settings.FileProblem.empty()) err << "morvane-query: " << Utf8FromAnsi(settings.FileProblem) << '\n';
  for (const IgnoredSetting& ignored : settings.Ignored) {
    err << "morvane-query: " << kServiceSettingsFileName << ": ignored " << ignored.Key << ", since "
        << ignored.Reason << "; the default is used\n";
  }
  if (!options.Get("timeout") && settings.RequestTimeout) {
    options.Set("timeout", std::to_string(settings.RequestTimeout->count() / 1000) + "." +
                               std::to_string(1000 + settings.RequestTimeout->count() % 1000).substr(1));
  }
  const std::pair<std::string_view, const std::string*> services[] = {
      {"service", &settings.TicketServiceBase}, {"timetable-service", &settings.TimetableServiceBase}};
  for (const auto& [name, configured] : services) {
    const auto given = options.Get(name);
    if (!given) {
      options.Set(std::string(name), *configured);
      continue;
    }
    std::string problem;
    std::string address = CheckServiceAddress(*given, problem);
    if (address.empty()) {
      status = UsageError(err, "--" + std::string(name) + " \"" + *given + "\" is not a service address: " + problem);
      return false;
    }
    options.Set(std::string(name), std::move(address));
  }
  return true;
}

// Output that never reached its destination (a full disk, a closed descriptor) makes the run a
// failure, whatever the command made of the answer.
int WithOutputWritten(int status, std::ostream& out, std::ostream& err) {
  out.flush();
  if (out) return status;
  err << "morvane-query: the output could not be written\n";
  return status == kExitSuccess ? kExitServiceFailed : status;
}

}  // namespace

int RunQueryCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const CliContext& context) {
  if (std::find(args.begin(), args.end(), "--help") != args.end()) {
    WriteUsage(out);
    return WithOutputWritten(kExitSuccess, out, err);
  }
  if (args.empty()) return UsageError(err, "no command given");

  const auto& commands = Commands();
  const auto command = std::find_if(commands.begin(), commands.end(),
                                    [&](const CommandEntry& entry) { return entry.name == args[0]; });
  if (command == commands.end()) return UsageError(err, "unknown command \"" + args[0] + "\"");

  CommandOptions options;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg.substr(0, 2) != "--") return UsageError(err, "unexpected argument \"" + args[i] + "\"");
    const std::size_t equals = arg.find('=');
    const std::string name(arg.substr(2, equals == std::string_view::npos ? arg.npos : equals - 2));
    const auto accepts = [&name](const std::vector<std::string_view>& names) {
      return std::find(names.begin(), names.end(), name) != names.end();
    };
    if (!accepts(command->options) && !accepts(CommonOptions())) {
      return UsageError(err, "unknown option \"--" + name + "\" for " + std::string(command->name));
    }
    if (equals != std::string_view::npos) {
      options.Set(name, std::string(arg.substr(equals + 1)));
    } else if (i + 1 < args.size()) {
      options.Set(name, args[++i]);
    } else {
      return UsageError(err, "option \"--" + name + "\" needs a value");
    }
  }

  if (const auto timeout = options.Get("timeout"); timeout && !ParseSeconds(*timeout)) {
    return UsageError(err, "--timeout takes a number of seconds above 0, such as 30 or 2.5");
  }
  int status = kExitBadUsage;
  if (!ResolveServices(options, context, err, status)) return status;
  try {
    return WithOutputWritten(command->run(options, context, out, err), out, err);
  } catch (const std::exception& failure) {
    WriteFailureDetail(failure.what(), err);
    return kExitServiceFailed;
  }
}

}  // namespace morvane::cli
