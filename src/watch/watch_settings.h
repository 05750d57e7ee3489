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

// How many watches poll at once. Each polls every minute or so on a connection of its own; far more
// than a traveller follows, and far fewer than would hammer a service or keep the window from
// closing promptly.
inline constexpr std::size_t kMostWatches = 100;

// How far ahead a watch's day may lie. Watches are made for the days on sale; a day far beyond
// them comes from a file edited by hand or a broken clock.
inline constexpr int kLatestWatchDayAhead = 60;

// Whether a stored watch's day lies within reach of today (a day that has passed still counts:
// such a watch is shown as ended).
inline bool WatchDayWithinReach(const WatchDefinition& watch, CivilDate today) {
  return !(AddDays(today, kLatestWatchDayAhead) < watch.Date);
}

struct StoredWatch {
  WatchDefinition Watch;
  bool Paused = false;
};

struct StoredWatches {
  std::vector<StoredWatch> Watches;
  std::vector<std::string> Dropped;  // the keys of the watches that could not be read
};

StoredWatches ReadStoredWatches(std::string_view ini_text);

// ini_text with the watch section's lines replaced by watches (the section removed when there are
// none); its header and comments stay where they are.
std::string WithStoredWatches(std::string_view ini_text, const std::vector<StoredWatch>& watches);

// One watch as its value and back; nothing for a value that does not read as a watch.
std::string StoredWatchValue(const StoredWatch& watch);
std::optional<StoredWatch> StoredWatchOfValue(std::string_view value);

}  // namespace morvane
