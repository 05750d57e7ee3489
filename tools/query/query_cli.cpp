/*
 * Turns an argument list into one run of a morvane-query command and returns its exit status. A
 * single table of commands and options feeds the help text, the CLI11 parser, the shell completion
 * words and the choice of the function to run, so they stay in step. RunQueryCli parses the line,
 * copies what was given into CommandOptions, fills gaps from services.ini, reads the texts into
 * typed values and then calls the command. That order matters, because each step looks at what the
 * previous one left unset. Usage errors end the run before any command starts.
 */
#include "query/query_cli.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <exception>
#include <map>
#include <string_view>

#include "queries/paced_requests.h"
#include "queries/ticket_service.h"
#include "query/agencies_command.h"
#include "query/cli_options.h"
#include "query/completion_words.h"
#include "query/fares_command.h"
#include "query/mcp_command.h"
#include "query/ticket_filter.h"
#include "query/service_argument.h"
#include "query/stations_command.h"
#include "query/stretches_command.h"
#include "query/table_output.h"
#include "query/tickets_command.h"
#include "query/timetable_command.h"
#include "query/transfers_command.h"
#include "query/watch_command.h"
#include "settings/service_settings.h"
#include "web/text_primitives.h"

#ifndef MORVANE_VERSION
// Must be a string literal, since it is joined to neighbouring literals at compile time, both for
// the version flag and for the --version output.
#define MORVANE_VERSION "unknown"
#endif

namespace morvane::cli {

namespace {

using RunCommand = int (*)(const CommandOptions& options, const CliContext& context, std::ostream& out,
                           std::ostream& err);

// One row of the option tables. An empty value_name is what makes an option a flag: the parser
// then binds it to a bool, and the completion writes a "flag" line without a value word. The views
// point at string literals, so rows can be copied freely.
struct OptionEntry {
  std::string_view name;        // without "--"
  std::string_view value_name;  // empty for a flag
  std::string_view description;
};

// One row of the command table. Rows are written as positional initialisers, so the order of the
// fields matters: a new field belongs at the end, with a default, or every row has to change.
struct CommandEntry {
  std::string_view name;
  std::string_view description;
  // Needs at least one entry, because MainFooter takes the front one without checking.
  std::vector<std::string_view> examples;
  std::vector<OptionEntry> options;
  RunCommand run;
  std::string_view positional = {};  // the name of a required positional argument, if any
  // Also decides whether services.ini is read at all: RunQueryCli calls ResolveServices only for
  // commands with this set.
  bool takes_service_options = true;  // --service, --timetable-service, --timeout
  bool takes_format = true;
};

// Every query command takes these.
const std::vector<OptionEntry>& CommonOptions() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<OptionEntry> common{
      {"service", "URL",
       "ticket query service, http://HOST[:PORT] (default: services.ini's TicketServiceBase, else "
       "http://127.0.0.1:18080, the demo service)"},
      {"timetable-service", "URL", "timetable site, http://HOST[:PORT] (the same defaults, TimetableServiceBase)"},
      {"format", "tsv|csv|json", "output format (default tsv)"},
      {"timeout", "SECONDS", "give up on a service that has not answered by then (default: services.ini's "
                             "RequestTimeout, else 120)"},
  };
  return common;
}

// Shared by the commands whose day range is the same. The watch command has a row of its own under
// the same name, since it accepts days further ahead.
const OptionEntry kDateOption{"date", "YYYY-MM-DD", "travel day: today or one of the 14 days after it"};
const OptionEntry kFromOption{"from", "STATION",
                              "departure station: a name of the station list, or its pinyin or initials when they "
                              "name one station (beijing, bj); other names are asked for too (see the stations "
                              "command)"};
const OptionEntry kToOption{"to", "STATION", "arrival station"};

// The order of the rows is the order in the help, in the main footer's examples and in the
// completion words. ParsedLine keeps pointers to the rows, which works because the vector is
// static and does not change after it is built.
const std::vector<CommandEntry>& Commands() {
  static const std::vector<CommandEntry> commands{
      {"tickets",
       "the remaining tickets of every train between two stations on a day",
       {"morvane-query tickets --date $(date -d tomorrow +%F) --from 北京 --to 上海",
        "morvane-query tickets --date $(date -d tomorrow +%F) --from 北京 --to 上海 --type GD --depart-after 08:00 "
        "--seat second_class --sort duration --limit 3 --format json",
        "morvane-query tickets --date $(date -d tomorrow +%F) --from 北京 --to 上海 --days 7 --seat second_class"},
       {kDateOption, kFromOption, kToOption,
        {"type", "LETTERS", "only trains of these types, by the code's first letter: G, D, C, Z, T, K, and O for "
                            "the rest (several allowed: GD or G,D)"},
        {"depart-after", "HH:MM", "only trains that leave at or after this time"},
        {"depart-before", "HH:MM", "only trains that leave at or before this time"},
        {"arrive-before", "HH:MM", "only trains that arrive at or before this time of their arrival day"},
        {"seat", "CLASS,...", "only trains with seats left in one of these classes: hard_seat (硬座), soft_seat "
                              "(软座), hard_sleeper (硬卧), soft_sleeper (软卧), premium_seat (特等座), first_class "
                              "(一等座), second_class (二等座), deluxe_soft_sleeper (高级软卧), no_seat (无座)"},
        {"sort", "depart|arrive|duration", "order of the trains (default: the service's)"},
        {"reverse", "", "reverse the order (with --sort)"},
        {"limit", "N", "at most N trains, after filtering and sorting (with --days: of each day)"},
        {"days", "N", "N days from --date (1 to 15, all on sale), asked one after another, a second apart "
                      "unless the service is on this machine; a leading date column (JSON: an object a day)"}},
       &RunTicketsCommand},
      {"fares",
       "the fares of one train of the tickets list",
       {"morvane-query fares --date $(date -d tomorrow +%F) --from 北京 --to 上海 --train G1"},
       {kDateOption, kFromOption, kToOption,
        {"train", "CODE", "the train code of a row of the tickets list (G1)"}},
       &RunFaresCommand},
      {"agencies",
       "the ticket sales agencies of a city",
       {"morvane-query agencies --city 石家庄 --filter 解放路", "morvane-query agencies --station 三亚"},
       {{"city", "CITY", "a city of the provinces' city lists, or the beginning of one (石家庄)"},
        {"filter", "TEXT", "with --city: only agencies whose address contains TEXT"},
        {"station", "STATION", "the city of a station text, as the station menu items take it (the text before "
                               "its first blank)"}},
       &RunAgenciesCommand},
      {"timetable",
       "the stops of a train",
       {"morvane-query timetable --train G1"},
       {{"train", "CODE", "the train whose stops are listed"}},
       &RunTimetableCommand},
      {"watch",
       "polls the remaining tickets of a route and day and writes a line whenever a watched train and seat class "
       "gets tickets back (or a watched train leaves the answer); never books",
       {"morvane-query watch --date $(date -d tomorrow +%F) --from 北京 --to 上海 --train G1,G3 --seat second_class "
        "--until-found --notify",
        "morvane-query watch --date $(date -d tomorrow +%F) --from 北京 --to 上海 --min 2 --format json --exec "
        "./on-tickets"},
       {{"date", "YYYY-MM-DD", "travel day: today or a day up to 60 days after it; a day not on sale yet is "
                               "first polled when it goes on sale, 14 days before it at --sale-opens"},
        kFromOption, kToOption,
        {"train", "CODE,...", "only these trains, by code (G1,D5); default every train of the answer; those the "
                              "first answer does not list are named on stderr"},
        {"seat", "CLASS,...", "only these seat classes (hard_seat, second_class ..., as for tickets); default all"},
        {"min", "N", "a class counts as available from N seats on (default 1); \"有\" always counts"},
        {"every", "SECONDS", "seconds between polls, ±10 % (default 60; at least 30 unless the service is on "
                             "this machine); a failed poll doubles the pause up to 10 minutes"},
        {"count", "N", "stop after N polls"},
        {"sale-opens", "HH:MM", "the time of day in China at which the newest day goes on sale (default SaleOpens of "
                                "services.ini, else 08:00; the real hour differs by station)"},
        {"until-found", "", "stop at the first tickets found: exit status 0, or 3 when the watch ends without "
                            "any (--count, the day passing, Ctrl+C), or 1 when no poll got an answer"},
        {"notify", "", "show a desktop notification for each event (freedesktop notifications on the session "
                       "bus)"},
        {"exec", "PROGRAM", "run PROGRAM for each event, without a shell, with the arguments EVENT TRAIN CLASSES "
                            "CAPTION DATE FROM TO and the environment MORVANE_EVENT, MORVANE_TRAIN, "
                            "MORVANE_CAPTION, MORVANE_CLASSES, MORVANE_SEATS, MORVANE_DATE, MORVANE_FROM, MORVANE_TO, "
                            "MORVANE_DEPART, MORVANE_ARRIVE; its stdin is /dev/null and its stdout goes to the "
                            "watch's stderr. The watch waits for it; after Ctrl+C or SIGTERM it starts no other and "
                            "gives a running one 5 s, then SIGTERM, then SIGKILL 2 s later"}},
       &RunWatchCommand},
      {"transfers",
       "plans with one change for a day whose trains are full: up to 6 stations between (the way through one at "
       "most 1.25 times the straight line, big cities first), a first and a second leg through each, with seats; "
       "direct trains with seats first. At most 13 ticket queries, a second apart unless the service is on this "
       "machine",
       {"morvane-query transfers --date $(date -d tomorrow +%F) --from 北京 --to 上海",
        "morvane-query transfers --date $(date -d tomorrow +%F) --from 北京 --to 上海 --seat second_class "
        "--min-change 30 --limit 5 --format json"},
       {kDateOption, kFromOption, kToOption,
        {"seat", "CLASS,...", "both legs with seats left in one of these classes (hard_seat, second_class ..., as "
                              "for tickets); default any class"},
        {"min-change", "MIN", "the shortest change, in minutes from 1 to 360 (default: services.ini's "
                              "MinimumChangeMinutes, else 20); the longest is 6 hours"},
        {"limit", "N", "at most N plans (default 20), by arrival, then total time"}},
       &RunTransfersCommand},
      {"stations",
       "the names of the station list that match TEXT: a part of the name, its pinyin or its initials",
       {"morvane-query stations 北", "morvane-query stations beijing", "morvane-query stations sh"},
       {{"format", "tsv|csv|json", "output format (default tsv: one name a line)"}},
       &RunStationsCommand,
       "TEXT",
       false,
       false},
      {"stretches",
       "a longer stretch of the same train with seats when the one wanted is sold out: board a stop or two "
       "earlier, leave later, nearest first, at most 8 ticket queries",
       {"morvane-query stretches --date $(date -d tomorrow +%F) --from 滁州 --to 南京 --train G7 --seat second_class",
        "morvane-query stretches --date $(date -d tomorrow +%F) --from 滁州 --to 南京 --train G7 --all --format json"},
       {kDateOption, kFromOption, kToOption,
        {"train", "CODE", "the train, a row of the tickets list (G1); its stops are read from the timetable site"},
        {"seat", "CLASS,...", "a stretch counts when it has seats in one of these classes (hard_seat, second_class "
                              "..., as for tickets); default any class"},
        {"all", "", "every stretch with seats within the 8 queries, not only the nearest"}},
       &RunStretchesCommand},
      {"mcp",
       "serve the queries as tools of a Model Context Protocol server on standard input and output",
       {"morvane-query mcp", "morvane-query mcp --service http://127.0.0.1:18080"},
       {},
       &RunMcpCommand,
       {},
       true,
       false},
  };
  return commands;
}

// Part of every footer, for the program and for each command. A change to the statuses that
// RunQueryCli or a command returns has to be carried over here by hand.
constexpr std::string_view kExitStatusText =
    "exit status: 0 success (an empty list too), 1 the service failed, refused or sent something that is not\n"
    "             its kind of answer (watch: no poll got an answer), or the output could not be written;\n"
    "             2 bad usage or input; 3 watch --until-found ended without tickets, or stretches found\n"
    "             no stretch with seats;\n"
    "             tickets --days: 1 when any day failed (the days that answered are written all the same)\n";

std::string FooterOf(const CommandEntry& command) {
  // Tests for exactly one example, so that the heading reads "example:" for fares and "examples:"
  // for tickets.
  std::string footer = command.examples.size() == 1 ? "example:\n" : "examples:\n";
  for (const std::string_view example : command.examples) footer.append("  ").append(example).append("\n");
  footer.append("\n").append(kExitStatusText);
  return footer;
}

std::string MainFooter() {
  std::string footer = "examples:\n";
  for (const CommandEntry& command : Commands()) {
    // Only the first example of each command goes into the main help; the others appear in the
    // command's own footer.
    footer.append("  ").append(command.examples.front()).append("\n");
  }
  footer +=
      "\n\"morvane-query COMMAND --help\" shows a command's options.\n\n";
  footer.append(kExitStatusText);
  return footer;
}

// Of the common options only "format" has a switch of its own; the rest follow
// takes_service_options. So mcp gets --service, --timetable-service and --timeout but no --format,
// while stations gets none of the common ones and lists a format option in its own row instead.
bool TakesCommonOption(const CommandEntry& command, const OptionEntry& option) {
  return option.name == "format" ? command.takes_format : command.takes_service_options;
}

// What the shell completion offers: "command NAME", "option COMMAND --NAME VALUE_NAME",
// "flag COMMAND --NAME" (COMMAND "-" before any command), "positional COMMAND VALUE_NAME", then the
// values' words. Read anew at each completion, so that new commands and today's dates come along.
void WriteCompletionWords(CivilDate today, std::ostream& out) {
  // These two belong to the program rather than to a command, hence the "-" in the command's
  // place.
  out << "flag - --help\nflag - --version\n";
  for (const CommandEntry& command : Commands()) {
    out << "command " << command.name << "\nflag " << command.name << " --help\n";
    const auto write = [&](const OptionEntry& option) {
      // For tickets this gives "flag tickets --reverse" but "option tickets --date YYYY-MM-DD".
      // The value name is the last word of the line, which lets the value words written at the end
      // be matched to it.
      if (option.value_name.empty()) {
        out << "flag " << command.name << " --" << option.name << '\n';
      } else {
        out << "option " << command.name << " --" << option.name << ' ' << option.value_name << '\n';
      }
    };
    for (const OptionEntry& option : command.options) write(option);
    for (const OptionEntry& option : CommonOptions()) {
      if (TakesCommonOption(command, option)) write(option);
    }
    // The one positional text so far is a station text (stations TEXT).
    if (!command.positional.empty()) out << "positional " << command.name << " STATION\n";
  }
  WriteValueWords(today, out);
}

// services.ini, with --service and --timetable-service over it. False after a usage error.
bool ResolveServices(CommandOptions& options, const CliContext& context, std::ostream& err, int& status) {
  // The settings only fill what the command line left open: each block below first asks
  // options.Get and leaves a given value alone. Problems with the file are reported on err but do
  // not stop the run.
  const ServiceSettings settings = LoadServiceSettings(context.directory);
  if (!settings.FileProblem.empty()) err << "morvane-query: " << Utf8FromAnsi(settings.FileProblem) << '\n';
  for (const IgnoredSetting& ignored : settings.Ignored) {
    err << "morvane-query: " << kServiceSettingsFileName << ": ignored " << ignored.Key << ", since "
        << ignored.Reason << "; the default is used\n";
  }
  if (!options.Get("timeout") && settings.RequestTimeout) {
    // The count is in thousandths of a second and becomes a decimal text in seconds. Adding 1000
    // and cutting the first digit keeps the leading zeros of the fraction: 2050 gives "2", then
    // 1050 cut to "050", so "2.050" and not "2.50".
    options.Set("timeout", std::to_string(settings.RequestTimeout->count() / 1000) + "." +
                               std::to_string(1000 + settings.RequestTimeout->count() % 1000).substr(1));
  }
  // Set for whichever command gets here, not just watch. That has no effect on the others, because
  // ReadOptionValues reads only "format" and the options in the command's own row.
  if (!options.Get("sale-opens")) {
    options.Set("sale-opens", HoursAndMinutes(settings.SaleOpens));
  }
  // Unlike sale-opens, this setting may be absent, and then the option stays unset and the default
  // is left to the command.
  if (!options.Get("min-change") && settings.MinimumChangeMinutes) {
    options.Set("min-change", std::to_string(*settings.MinimumChangeMinutes));
  }
  // The pointers refer to strings inside settings, which lives until the function returns, after
  // the loop has copied what it needs.
  const std::pair<std::string_view, const std::string*> services[] = {
      {"service", &settings.TicketServiceBase}, {"timetable-service", &settings.TimetableServiceBase}};
  for (const auto& [name, configured] : services) {
    const auto given = options.Get(name);
    if (!given) {
      options.Set(std::string(name), *configured);
      continue;
    }
    std::string problem;
    // An empty result means the address was refused, with the reason in problem. Otherwise the
    // returned text, not the one typed, is what the command gets to see.
    std::string address = CheckServiceAddress(*given, problem);
    if (address.empty()) {
      // The status goes out through the reference and the false result tells RunQueryCli to return
      // it at once.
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
  // A stream may hold its text in a buffer until now, so a write error can first show up at this
  // flush. Testing the stream before it could miss a full disk.
  out.flush();
  if (out) return status;
  err << "morvane-query: the output could not be written\n";
  // Only a success is turned into a failure. A status that already says something else, such as 3
  // from watch --until-found, is kept.
  return status == kExitSuccess ? kExitServiceFailed : status;
}

// The parser's view of one run: every command's options bound to strings.
struct ParsedLine {
  CLI::App app{"morvane-query: remaining tickets, fares, sales agencies and train stops from the railway ticket "
               "query service and the timetable site",
               "morvane-query"};
  // CLI11 writes the parsed texts through references to these strings. A std::map does not move
  // its elements when more are added, so the references stay good while DescribeCommands goes on
  // inserting; a container that relocates its elements would break the binding.
  std::map<std::string, std::string, std::less<>> values;  // "command/option" -> value
  // Being listed here is also how RunQueryCli tells a flag from an option with a value.
  std::map<std::string, bool, std::less<>> flags;          // "command/flag" -> set
  // The apps are owned by app above and the entries by the static table, so neither pointer is to
  // be deleted.
  std::vector<std::pair<const CommandEntry*, CLI::App*>> commands;
};

void DescribeCommands(ParsedLine& line) {
  CLI::App& app = line.app;
  // CLI11 hands the help flag and the option defaults to a subcommand when it is created, so both
  // have to be set before the loop that adds the commands.
  app.set_help_flag("-h,--help", "show this text");
  app.set_version_flag("--version", std::string("morvane-query " MORVANE_VERSION), "show the version");
  // A repeated option is no error and the last one counts: --limit 3 --limit 5 means 5.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.allow_extras();  // reported in the program's own words below
  // No command at all is let through the parser, so that RunQueryCli can tell a missing command
  // from a misspelt one and word the error itself.
  app.require_subcommand(0, 1);
  app.footer(MainFooter());
  app.get_formatter()->column_width(34);
  for (const CommandEntry& command : Commands()) {
    CLI::App* sub = app.add_subcommand(std::string(command.name), std::string(command.description));
    // Unknown options and surplus words are collected instead of thrown; RunQueryCli fetches them
    // with remaining() and names the command in its message.
    sub->allow_extras();
    sub->footer(FooterOf(command));
    const auto add = [&](const OptionEntry& option) {
      // The command's name in the key keeps equal options apart: "tickets/seat" and "watch/seat"
      // are separate strings. The same key is built again in RunQueryCli, so both places must
      // change together.
      const std::string key = std::string(command.name) + "/" + std::string(option.name);
      const std::string flag = "--" + std::string(option.name);
      if (option.value_name.empty()) {
        // --reverse=false and --reverse=no turn it off again, as CLI11 reads a flag's value.
        sub->add_flag(flag, line.flags[key], std::string(option.description));
      } else {
        sub->add_option(flag, line.values[key], std::string(option.description))
            ->type_name(std::string(option.value_name));
      }
    };
    if (!command.positional.empty()) {
      // The key has no dashes, as with options: "stations/TEXT". Being required, a missing text
      // makes the parser throw, and the run ends as a usage error.
      std::string& value = line.values[std::string(command.name) + "/" + std::string(command.positional)];
      sub->add_option(std::string(command.positional), value, "the text to look for")->required();
    }
    for (const OptionEntry& option : command.options) add(option);
    for (const OptionEntry& option : CommonOptions()) {
      if (TakesCommonOption(command, option)) add(option);
    }
    line.commands.emplace_back(&command, sub);
  }
}

// CLI11 says "--date: 1 required YYYY-MM-DD missing"; the option's name is what matters.
std::string MissingValueMessage(const std::string& what) {
  const std::size_t colon = what.find(':');
  // Rewrites only messages that begin with an option's name: "--date: 1 required YYYY-MM-DD
  // missing" becomes: option "--date" needs a value. Other messages pass through unchanged.
  if (what.rfind("--", 0) == 0 && colon != std::string::npos) {
    return "option \"" + what.substr(0, colon) + "\" needs a value";
  }
  return what;
}

// A whole number from 1 up to limit.
std::optional<long> CountOf(std::string_view text, long limit) {
  // Only digits pass, so signs, blanks and decimals are refused before the conversion. With at
  // most nine digits the number is no larger than 999999999, which fits a 32-bit long, so
  // std::stol cannot throw here. Leading zeros are accepted: "007" is 7.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  const long value = std::stol(std::string(text));
  // With a limit of 15, "15" is taken while "0" and "16" give no value.
  if (value < 1 || value > limit) return std::nullopt;
  return value;
}

// parse's value of text into `into`, or its problem.
template <typename Value, typename Target>
std::optional<ValueProblem> Into(ValueOr<Value> parsed, Target& into) {
  // On a problem the target keeps what it held before; it is assigned only when the parse
  // succeeded.
  if (auto* problem = std::get_if<ValueProblem>(&parsed)) return std::move(*problem);
  into = std::move(std::get<Value>(parsed));
  return std::nullopt;
}

using OptionReader = std::optional<ValueProblem> (*)(std::string_view text, OptionValues& values);

// The one reading of each option that reads as more than text, whichever command takes it.
const std::map<std::string_view, OptionReader>& OptionReaders() {
  // Options missing from this map, such as date, from, train or min-change, stay as text for the
  // command to read. The lambdas capture nothing, which is what allows them to be stored as plain
  // function pointers.
  static const std::map<std::string_view, OptionReader> readers{
      {"format",
       [](std::string_view text, OptionValues& values) -> std::optional<ValueProblem> {
         const auto format = ParseOutputFormat(text);
         if (!format) return ValueProblem{std::string(kFormatChoices)};
         values.Format = *format;
         return std::nullopt;
       }},
      {"type", [](std::string_view text, OptionValues& values) { return Into(ParseTrainTypes(text, "--type"), values.Filter.Types); }},
      {"depart-after",
       [](std::string_view text, OptionValues& values) { return Into(ParseClock(text, "--depart-after"), values.Filter.DepartAfter); }},
      {"depart-before",
       [](std::string_view text, OptionValues& values) { return Into(ParseClock(text, "--depart-before"), values.Filter.DepartBefore); }},
      {"arrive-before",
       [](std::string_view text, OptionValues& values) { return Into(ParseClock(text, "--arrive-before"), values.Filter.ArriveBefore); }},
      {"seat",
       [](std::string_view text, OptionValues& values) { return Into(ParseSeatClasses(text, "--seat"), values.Filter.SeatClasses); }},
      {"sort", [](std::string_view text, OptionValues& values) { return Into(ParseTicketOrder(text, "--sort"), values.Filter.Order); }},
      {"reverse",
       [](std::string_view, OptionValues& values) -> std::optional<ValueProblem> {
         // The text is not looked at, because the option is set only when the flag ended up true;
         // --reverse=false never gets this far.
         values.Filter.Reverse = true;
         return std::nullopt;
       }},
      {"limit", [](std::string_view text, OptionValues& values) { return Into(ParseTrainLimit(text, "--limit"), values.Filter.Limit); }},
      {"min",
       [](std::string_view text, OptionValues& values) -> std::optional<ValueProblem> {
         const auto value = CountOf(text, 9999);
         if (!value) return ValueProblem{"--min takes a number of seats from 1 to 9999"};
         values.MinimumSeats = *value;
         return std::nullopt;
       }},
      {"every",
       [](std::string_view text, OptionValues& values) -> std::optional<ValueProblem> {
         // The result is stored before it is tested, so the field is empty after a refused text;
         // the returned problem then ends the run.
         values.Every = ParseSeconds(text);
         if (!values.Every) {
           return ValueProblem{"--every takes a number of seconds above 0 and up to 86400 (a day), such as 60 or 90"};
         }
         return std::nullopt;
       }},
      {"days",
       [](std::string_view text, OptionValues& values) -> std::optional<ValueProblem> {
         // The same constant bounds the value and appears in the message, so the two cannot drift
         // apart.
         values.Days = CountOf(text, kMostTicketDays);
         if (!values.Days) return ValueProblem{"--days takes 1 to " + std::to_string(kMostTicketDays) + " days"};
         return std::nullopt;
       }},
      {"sale-opens",
       [](std::string_view text, OptionValues& values) -> std::optional<ValueProblem> {
         values.SaleOpens = ParseClockTime(text);
         if (!values.SaleOpens) return ValueProblem{"--sale-opens takes a time of day HH:MM, such as 08:00 or 15:30"};
         return std::nullopt;
       }},
      {"count",
       [](std::string_view text, OptionValues& values) -> std::optional<ValueProblem> {
         // The bound is the largest nine-digit number, the longest text CountOf accepts, so a
         // larger bound here would change nothing.
         values.Count = CountOf(text, 999'999'999);
         if (!values.Count) return ValueProblem{"--count takes a number of polls from 1 on"};
         return std::nullopt;
       }},
  };
  return readers;
}

// The given options' values, the format first, then in the command's order; the problem of the
// first that does not read.
std::optional<ValueProblem> ReadOptionValues(const CommandEntry& command, CommandOptions& options) {
  // A command that lists format itself, as stations does, has it read twice from the same text,
  // with the same result.
  std::vector<std::string_view> names = {"format"};
  for (const OptionEntry& option : command.options) names.push_back(option.name);
  for (const std::string_view name : names) {
    const auto reader = OptionReaders().find(name);
    const auto text = options.Get(name);
    // Skips options that have no reader and those neither given nor filled in from the settings.
    if (reader == OptionReaders().end() || !text) continue;
    // Values read before the problem remain in options.Values, so options should not be used after
    // a failure.
    if (auto problem = reader->second(*text, options.Values)) return problem;
  }
  return std::nullopt;
}

}  // namespace

int RunQueryCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const CliContext& context) {
  // Recognised only as the sole argument, before the parser is set up. Together with anything else
  // it goes to CLI11 and ends up as an unknown option.
  if (args.size() == 1 && args.front() == "--completion-words") {  // not in --help: for the shell only
    WriteCompletionWords(StartDay(context), out);
    return WithOutputWritten(kExitSuccess, out, err);
  }
  ParsedLine line;
  DescribeCommands(line);
  // A copy is needed in any case, since parse changes the vector it is given.
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes the arguments last first
  try {
    // The help and version exceptions and ArgumentMismatch all derive from ParseError, so the
    // handler for ParseError has to stay last or it would swallow them and turn --help into a
    // usage error.
    line.app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // Once a command has been named, CLI11 passes this on to it, so "tickets --help" shows that
    // command's options and footer.
    out << line.app.help();
    return WithOutputWritten(kExitSuccess, out, err);
  } catch (const CLI::CallForVersion&) {
    out << "morvane-query " MORVANE_VERSION "\n";
    return WithOutputWritten(kExitSuccess, out, err);
  } catch (const CLI::ArgumentMismatch& mismatch) {
    return UsageError(err, MissingValueMessage(mismatch.what()));
  } catch (const CLI::ParseError& failure) {
    return UsageError(err, failure.what());
  }

  const auto chosen = std::find_if(line.commands.begin(), line.commands.end(),
                                   [](const auto& entry) { return entry.second->parsed(); });
  if (chosen == line.commands.end()) {
    // Without a command the words the parser did not know are all in the app's own leftovers, and
    // the first one decides the message: "ticket" is an unknown command, "--dat" an unknown
    // option.
    const auto rest = line.app.remaining();
    if (rest.empty()) return UsageError(err, "no command given");
    if (rest.front().rfind("-", 0) == 0) return UsageError(err, "unknown option \"" + rest.front() + "\"");
    return UsageError(err, "unknown command \"" + rest.front() + "\"");
  }
  const CommandEntry& command = *chosen->first;
  CLI::App& sub = *chosen->second;
  // CLI11 leaves the "--" that ends the options among the extras.
  std::vector<std::string> rest = sub.remaining();
  // Has to happen before the test for leftovers, or a lone "--" would be reported as an unknown
  // option.
  rest.erase(std::remove(rest.begin(), rest.end(), "--"), rest.end());
  if (!rest.empty()) {
    const std::string& first = rest.front();
    if (first.rfind("-", 0) == 0) {
      // Cuts off a value attached to the name, so "--foo=bar" is reported as "--foo".
      const std::string name = first.substr(0, first.find('='));
      return UsageError(err, "unknown option \"" + name + "\" for " + std::string(command.name));
    }
    return UsageError(err, "unexpected argument \"" + first + "\"");
  }
  // remaining() does not descend into subcommands unless asked, so these are the app's own
  // leftovers, such as a stray word before the command's name, and need a check of their own.
  if (const auto rest = line.app.remaining(); !rest.empty()) {
    return UsageError(err, "unexpected argument \"" + rest.front() + "\"");
  }

  CommandOptions options;
  // Copies one option into options if it was on the command line. The parser knows a positional by
  // its bare name and the others with "--" in front.
  const auto take = [&](std::string_view name, const CLI::App& from) {
    const std::string key = std::string(command.name) + "/" + std::string(name);
    const CLI::Option* option = from.get_option_no_throw(command.positional == name ? std::string(name)
                                                                                    : "--" + std::string(name));
    // The option is null when the command does not take it, and its count is 0 when it was not
    // given. Leaving it unset then matters: ResolveServices fills in only what is unset, and an
    // empty text would stand in the way of the default.
    if (option == nullptr || option->count() == 0) return;
    if (const auto flag = line.flags.find(key); flag != line.flags.end()) {
      // A flag switched off again, as by --reverse=false, was given but holds false, and is
      // treated as if it were absent.
      if (flag->second) options.Set(std::string(name), "1");
      return;
    }
    options.Set(std::string(name), line.values[key]);
  };
  if (!command.positional.empty()) take(command.positional, sub);
  for (const OptionEntry& option : command.options) take(option.name, sub);
  // Goes through all common options whether or not the command takes them, since take passes over
  // the unknown ones.
  for (const OptionEntry& option : CommonOptions()) take(option.name, sub);
  if (command.takes_service_options) {
    // Comes before ResolveServices, which may fill in a timeout from services.ini; at this point
    // the text can only be the one typed, so the message about --timeout fits.
    if (const auto timeout = options.Get("timeout"); timeout && !ParseSeconds(*timeout)) {
      return UsageError(err, "--timeout takes a number of seconds above 0 and up to 86400 (a day), such as 30 or 2.5");
    }
    int status = kExitBadUsage;
    if (!ResolveServices(options, context, err, status)) return status;
  }
  // Runs after ResolveServices, so that a sale-opens time from services.ini goes through the same
  // reader as one typed on the command line.
  if (const auto problem = ReadOptionValues(command, options)) return UsageError(err, TerminalSafe(problem->Message));
  try {
    // The output is checked after the command has returned, so that an answer that could not be
    // written does not count as a success.
    return WithOutputWritten(command.run(options, context, out, err), out, err);
  } catch (const std::exception& failure) {
    // An exception from a command becomes a failed run with its text on err. Whatever the command
    // had already written to out stays there.
    WriteFailureDetail(failure.what(), err);
    return kExitServiceFailed;
  }
}

}  // namespace morvane::cli
