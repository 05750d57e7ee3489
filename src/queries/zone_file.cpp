/*
 * Finds the offset from UTC for one instant by reading the bytes of a TZif file in place, copying
 * nothing. The header's counts give the length of the data block, which is held against the file's
 * length before a table is read. From version 2 on the first block is only skipped, and the second
 * one, with 64-bit times, is used together with the rule after it. A binary search of the
 * transition times then leads to a type record, or past the last transition to the closing rule.
 * Whatever does not fit ends in an empty optional.
 */
#include "queries/zone_file.h"

#include <cstddef>

namespace morvane {
namespace {

// Four bytes of magic, one of version, fifteen reserved, then six counts of four bytes: 4 + 1 + 15
// + 24 = 44.
constexpr std::size_t kHeaderBytes = 44;

// Does no bounds check: the caller has already held at + size against the file. The cast to
// unsigned char keeps a byte such as 0xFF from being sign-extended over the higher bytes.
std::uint64_t BigEndian(std::string_view bytes, std::size_t at, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::int64_t SignedBigEndian(std::string_view bytes, std::size_t at, std::size_t size) {
  const std::uint64_t value = BigEndian(bytes, at, size);
  // Narrowing to 32 bits first lets the sign bit extend: FF FF FF FF becomes -1, not 4294967295.
  if (size == 4) return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  return static_cast<std::int64_t>(value);
}

struct Counts {
  std::uint64_t ut_local = 0, standard_wall = 0, leaps = 0, transitions = 0, types = 0, designation_bytes = 0;

  // The bytes of the data block that follows the header, for times of time_bytes each.
  std::uint64_t DataBytes(std::uint64_t time_bytes) const {
    // Each transition has a time and a one-byte type index, each type six bytes, each leap second
    // a time and a four-byte correction. Two transitions, one type and four designation bytes with
    // 8-byte times make 16 + 2 + 6 + 4 = 28.
    return transitions * time_bytes + transitions + types * 6 + designation_bytes + leaps * (time_bytes + 4) +
           standard_wall + ut_local;
  }
};

std::optional<Counts> HeaderAt(std::string_view file, std::size_t at) {
  // The size is compared with at first, so the unsigned subtraction cannot wrap.
  if (file.size() < at || file.size() - at < kHeaderBytes || file.substr(at, 4) != "TZif") return std::nullopt;
  Counts counts;
  // The order is that of the counts in the header, not a free choice: the loop fills them from
  // byte 20 on.
  std::uint64_t* const fields[] = {&counts.ut_local, &counts.standard_wall, &counts.leaps,
                                   &counts.transitions, &counts.types, &counts.designation_bytes};
  for (std::size_t i = 0; i < 6; ++i) *fields[i] = BigEndian(file, at + 20 + 4 * i, 4);
  // At least one type must exist, because type 0 answers for instants before the first transition.
  if (counts.types == 0) return std::nullopt;
  return counts;
}

// "CST-8", "<+0530>-5:30": a closing rule of one offset without summer time. POSIX counts the
// offset westward, so "-8" is eight hours ahead of UTC.
std::optional<std::chrono::seconds> SteadyOffsetOfRule(std::string_view rule) {
  // "<+0530>-5:30" is read as sign -1 and 5 * 3600 + 30 * 60 = 19800 seconds, and comes back as
  // +19800.
  std::size_t at = 0;
  if (at < rule.size() && rule[at] == '<') {
    at = rule.find('>');
    if (at == std::string_view::npos) return std::nullopt;
    ++at;
  } else {
    while (at < rule.size() && ((rule[at] >= 'A' && rule[at] <= 'Z') || (rule[at] >= 'a' && rule[at] <= 'z'))) ++at;
    if (at < 3) return std::nullopt;
  }
  int sign = 1;
  if (at < rule.size() && (rule[at] == '+' || rule[at] == '-')) sign = rule[at++] == '-' ? -1 : 1;
  long seconds = 0;
  for (const long unit : {3600L, 60L, 1L}) {
    if (unit != 3600) {
      if (at == rule.size()) break;
      if (rule[at++] != ':') return std::nullopt;
    }
    std::size_t digits = 0;
    long part = 0;
    // A fourth digit is left unread and then fails as a missing colon or as text after the offset.
    while (at < rule.size() && rule[at] >= '0' && rule[at] <= '9' && digits < 3) {
      part = part * 10 + (rule[at++] - '0');
      ++digits;
    }
    if (digits == 0) return std::nullopt;
    seconds += part * unit;
  }
  // Anything after the offset names a summer time.
  if (at != rule.size() || seconds > 25 * 3600) return std::nullopt;
  return std::chrono::seconds{-sign * seconds};
}

}  // namespace

std::optional<std::chrono::seconds> ZoneFileOffsetAt(std::string_view file, std::int64_t unix_seconds) {
  const std::optional<Counts> first = HeaderAt(file, 0);
  if (!first) return std::nullopt;
  // Every count is below 2^32, so no sum here overflows.
  const std::uint64_t first_data = first->DataBytes(4);
  if (file.size() - kHeaderBytes < first_data) return std::nullopt;
  std::size_t data = kHeaderBytes;
  std::size_t time_bytes = 4;
  Counts counts = *first;
  std::string_view rule;
  bool has_rule_block = false;
  // The version is an ASCII digit; a version 1 file holds a zero byte here and has neither second
  // block nor rule.
  if (file[4] >= '2') {
    const std::size_t second_header = kHeaderBytes + static_cast<std::size_t>(first_data);
    const std::optional<Counts> second = HeaderAt(file, second_header);
    if (!second) return std::nullopt;
    const std::uint64_t second_data = second->DataBytes(8);
    data = second_header + kHeaderBytes;
    if (file.size() - data < second_data) return std::nullopt;
    counts = *second;
    time_bytes = 8;
    const std::string_view footer = file.substr(data + static_cast<std::size_t>(second_data));
    if (footer.size() < 2 || footer.front() != '\n') return std::nullopt;
    // The rule stands between two newlines: for "\nCST-8\n" end is 6 and the rule is the five
    // characters from 1.
    const std::size_t end = footer.find('\n', 1);
    if (end == std::string_view::npos) return std::nullopt;
    rule = footer.substr(1, end - 1);
    has_rule_block = true;
  }

  const std::size_t times = data;
  const std::size_t type_of_transition = times + static_cast<std::size_t>(counts.transitions) * time_bytes;
  const std::size_t type_records = type_of_transition + static_cast<std::size_t>(counts.transitions);
  // The last transition at or before the instant.
  std::size_t low = 0;
  // Transitions below low are at or before the instant, those from high on are later. With times
  // 100, 200, 300 and the instant 200, low ends at 2, so entry 1 applies.
  std::size_t high = static_cast<std::size_t>(counts.transitions);
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (SignedBigEndian(file, times + middle * time_bytes, time_bytes) <= unix_seconds) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  // Also taken when the block has no transitions at all. With an empty rule the last transition's
  // type goes on holding.
  if (has_rule_block && !rule.empty() && low == counts.transitions) return SteadyOffsetOfRule(rule);
  // Before the first transition the first type holds.
  const std::uint64_t type = low == 0 ? 0 : static_cast<unsigned char>(file[type_of_transition + low - 1]);
  // The index comes from the file, so it must be checked before it picks a record.
  if (type >= counts.types) return std::nullopt;
  const std::int64_t offset = SignedBigEndian(file, type_records + static_cast<std::size_t>(type) * 6, 4);
  if (offset < -25 * 3600 || offset > 26 * 3600) return std::nullopt;
  return std::chrono::seconds{offset};
}

}  // namespace morvane
