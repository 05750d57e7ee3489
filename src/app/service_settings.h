#pragma once

// Service addresses: built-in defaults, optionally overridden by services.ini (section
// "services") in the current directory. The program never writes that file.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// A key of services.ini whose value was not taken, and why.
struct IgnoredSetting {
  std::string Key;
  std::string Reason;
};

struct ServiceSettings {
  std::string TicketServiceBase = "http://127.0.0.1:18080";
  std::string TimetableServiceBase = "http://127.0.0.1:18080";
  std::vector<IgnoredSetting> Ignored;  // in file order
};

inline constexpr const char* kServiceSettingsFileName = "services.ini";

// The one form an address setting takes, since the program appends fixed paths to it: "http://",
// a host, an optional port, and nothing else (no user part, path, query or fragment; trailing
// "/" are dropped). The address, or empty with why in problem.
std::string CheckServiceAddress(std::string_view value, std::string& problem);

// A missing file or key keeps the default, and so does a value that is not an address of that
// form (listed in Ignored).
ServiceSettings LoadServiceSettings(const std::filesystem::path& directory);

}  // namespace morvane
