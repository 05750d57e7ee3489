#pragma once

// Service addresses: built-in defaults, optionally overridden by services.ini (section
// "services") in the current directory. The program never writes that file.

#include <filesystem>
#include <string>

namespace morvane {

struct ServiceSettings {
  std::string TicketServiceBase = "http://127.0.0.1:18080";
  std::string TimetableServiceBase = "http://127.0.0.1:18080";
};

inline constexpr const char* kServiceSettingsFileName = "services.ini";

// A missing file or key keeps the default; a trailing "/" is dropped.
ServiceSettings LoadServiceSettings(const std::filesystem::path& directory);

}  // namespace morvane
