#pragma once

// Parsed options of one morvane-query command and the exit statuses of the tool.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "queries/paced_requests.h"
#include "queries/query_dates.h"
#include "queries/ticket_filter.h"

namespace morvane::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitServiceFailed = 1;
inline constexpr int kExitBadUsage = 2;

enum class OutputFormat { kTsv, kCsv, kJson };

// What a run takes from its surroundings; tests set them.
struct CliContext {
  // The first day the service sells; when not given, read from clock at first need, so that a
  // command without a date never pays for the time zone.
  std::optional<CivilDate> today;
  std::filesystem::path directory;  // where services.ini is read
  // Today read anew, for a command that runs past midnight (the MCP server, the watch); without
  // it the day stays `today`.
  std::function<CivilDate()> clock = {};
  int input = 0;  // where a server reads its requests
  // The time a watch reads and sleeps on; the system's when not given. Tests give a fast one.
  PacingClock* watch_clock = nullptr;
};

// The first day the service sells, for a command starting now.
inline CivilDate StartDay(const CliContext& context) {
  if (context.today) return *context.today;
  return context.clock ? context.clock() : ChinaToday();
}

// Every usage error looks the same: the program's name, the message, a hint to --help.
// Returns kExitBadUsage.
inline int UsageError(std::ostream& err, std::string_view message) {
  err << "morvane-query: " << message << "\nTry \"morvane-query --help\" for the commands and options.\n";
  return kExitBadUsage;
}

// The options that read as more than text, each read once, by one parser and with one message,
// for every command that takes it (RunQueryCli); the commands take the values from here.
struct OptionValues {
  OutputFormat Format = OutputFormat::kTsv;
  TicketFilter Filter;     // tickets: --type to --limit; watch: --seat
  long MinimumSeats = 1;   // watch --min
  std::optional<std::chrono::milliseconds> Every;  // watch
  std::optional<long> Count;                       // watch
  std::optional<long> Days;                        // tickets --days
  std::optional<int> SaleOpens;                    // watch: minutes after midnight in China
};

class CommandOptions final {
 public:
  OptionValues Values;

  void Set(std::string name, std::string value) { values_[std::move(name)] = std::move(value); }

  // The value of "--name", or nothing when it was not given.
  std::optional<std::string> Get(std::string_view name) const {
    const auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }

  std::string GetOr(std::string_view name, std::string_view fallback) const {
    return Get(name).value_or(std::string(fallback));
  }

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace morvane::cli
