#pragma once

// Service addresses: built-in defaults, optionally overridden by services.ini (section
// "services") in the current directory. The program never writes that file.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "queries/ticket_service.h"

namespace morvane {

// The usual hour at which the newest day goes on sale, China time, in minutes after midnight.
inline constexpr int kDefaultSaleOpens = 8 * 60;

// A key of services.ini whose value was not taken, and why.
struct IgnoredSetting {
  std::string Key;
  std::string Reason;
};

struct ServiceSettings {
  // The two services the program asks (http only).
  std::string TicketServiceBase = std::string(kDefaultServiceBase);
  std::string TimetableServiceBase = std::string(kDefaultServiceBase);

  // Sites the menus open in the browser (http or https, scheme and host). The real address of
  // each site that still exists; empty (not set) for the sites that are gone, whose menu items
  // stay disabled until services.ini gives them an address.
  std::string KuxunTicketsBase;
  std::string TrainTicketNetBase;
  std::string TrainNetBase;
  std::string RailTimetableNetBase;
  std::string Tickets58Base = "https://www.58.com";
  std::string CustomerServiceBase = "https://www.12306.cn";
  std::string JipinTimetableBase;
  std::string GoogleMapsBase = "https://www.google.com";
  std::string BaiduMapsBase = "https://map.baidu.com";
  // The whole address of the download page; not set, as the program has none of its own.
  std::string DownloadPageAddress;

  // How long a post may take in all ("RequestTimeout", in seconds); nothing: the client's own.
  std::optional<std::chrono::milliseconds> RequestTimeout;
  // The shortest change of a plan with one change ("MinimumChangeMinutes"); nothing: 20.
  std::optional<int> MinimumChangeMinutes;

  // When the newest day goes on sale each day ("SaleOpens", HH:MM in China), in minutes after
  // midnight: a watch for a day not on sale yet waits for it. The real hour differs by station.
  int SaleOpens = kDefaultSaleOpens;

  std::vector<IgnoredSetting> Ignored;  // in file order
  // Why the file as a whole was not read (too large); every default applies then.
  std::string FileProblem;
};

inline constexpr const char* kServiceSettingsFileName = "services.ini";

// The one form an address setting takes, since the program appends fixed paths to it: "http://",
// a host, an optional port, and nothing else (no user part, path, query or fragment; trailing
// "/" are dropped). The address, or empty with why in problem.
std::string CheckServiceAddress(std::string_view value, std::string& problem);

// A site the browser opens: "http://" or "https://", a host, an optional port, nothing else.
std::string CheckSiteAddress(std::string_view value, std::string& problem);

// A page the browser opens: "http://" or "https://", a host, an optional port, then any path and
// query; no user part, blank or control character.
std::string CheckPageAddress(std::string_view value, std::string& problem);

// The longest wait ParseSeconds takes: a day. Longer waits are typing errors, and far longer ones
// would overflow the clocks they are added to.
inline constexpr std::chrono::milliseconds kLongestSeconds{86'400'000};

// A positive whole or decimal number of seconds ("30", "2.5", at most three decimals) up to
// kLongestSeconds, in milliseconds; nothing for any other text.
std::optional<std::chrono::milliseconds> ParseSeconds(std::string_view text);

// "HH:MM" (00:00 to 23:59) as minutes after midnight; nothing for any other text.
std::optional<int> ParseClockTime(std::string_view text);

// The host of an address, without scheme, port or path.
std::string HostOf(std::string_view address);

// A missing file or key keeps the default, and so does a value that is not an address of the
// form its key takes (listed in Ignored).
ServiceSettings LoadServiceSettings(const std::filesystem::path& directory);

// The same, from the text of such a file.
ServiceSettings ServiceSettingsFromText(std::string_view text);

}  // namespace morvane
