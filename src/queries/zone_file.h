#pragma once

// A time zone file of the tz database (TZif, RFC 8536, as /usr/share/zoneinfo holds them): the
// offset from UTC that it gives for an instant. Reading one file costs far less than ICU's zone
// data, which brings most of ICU's calendar code into memory with it.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace morvane {

// The offset from UTC at unix_seconds, from the file's transitions (its 64-bit block where it has
// one) and, after the last of them, from its closing rule when that rule keeps one offset all
// year. Nothing when the file does not read as TZif, is cut short, or has a closing rule with
// summer time: the caller asks elsewhere then.
std::optional<std::chrono::seconds> ZoneFileOffsetAt(std::string_view file, std::int64_t unix_seconds);

}  // namespace morvane
