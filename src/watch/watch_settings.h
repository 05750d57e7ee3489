#pragma once

// The watches kept in init.ini, in a section of their own ("watch"): one key a watch
// ("watch1", "watch2" ...), whose value holds its fields separated by "|", each field with "%",
// "|" and line breaks written as "%" and two hexadecimal digits. Working text. Every other
// section and line of the file stays as it was.

#include <string>
#include <string_view>
#include <vector>

#include "watch/ticket_watch.h"

namespace morvane {

inline constexpr const char* kWatchSection = "watch";

struct StoredWatch {
  WatchDefinition Watch;
  bool Paused = false;
};

struct StoredWatches {
  std::vector<StoredWatch> Watches;
  std::vector<std::string> Dropped;  // the keys of the watches that could not be read
};

StoredWatches ReadStoredWatches(std::string_view ini_text);

// ini_text with the watch section replaced by watches (removed when there are none).
std::string WithStoredWatches(std::string_view ini_text, const std::vector<StoredWatch>& watches);

// One watch as its value and back; nothing for a value that does not read as a watch.
std::string StoredWatchValue(const StoredWatch& watch);
std::optional<StoredWatch> StoredWatchOfValue(std::string_view value);

}  // namespace morvane
