#include "queries/zone_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace morvane {
namespace {

void PutBigEndian(std::string& out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

struct ZoneType {
  std::int32_t Offset;
  bool Summer;
};

struct Transition {
  std::int64_t At;
  std::uint8_t Type;
};

// A TZif file of the given version with the same transitions in both blocks, and the closing
// rule for version 2 and later.
std::string ZoneFile(char version, const std::vector<ZoneType>& types, const std::vector<Transition>& transitions,
                     const std::string& rule = "") {
  const std::string designations = "LMT";
  const auto block = [&](int time_bytes) {
    std::string out = "TZif";
    out.push_back(version);
    out.append(15, '\0');
    for (const std::size_t count : {std::size_t{0}, std::size_t{0}, std::size_t{0}, transitions.size(), types.size(),
                                    designations.size() + 1}) {
      PutBigEndian(out, count, 4);
    }
    for (const Transition& transition : transitions) {
      PutBigEndian(out, static_cast<std::uint64_t>(transition.At), time_bytes);
    }
    for (const Transition& transition : transitions) out.push_back(static_cast<char>(transition.Type));
    for (const ZoneType& type : types) {
      PutBigEndian(out, static_cast<std::uint32_t>(type.Offset), 4);
      out.push_back(type.Summer ? 1 : 0);
      out.push_back(0);
    }
    out.append(designations).push_back('\0');
    return out;
  };
  std::string file = block(4);
  if (version >= '2') file += block(8) + "\n" + rule + "\n";
  return file;
}

// Shanghai-like: local mean time, then +8, a summer of +9, back to +8.
const std::vector<ZoneType> kTypes{{29143, false}, {28800, false}, {32400, true}};
const std::vector<Transition> kTransitions{{-2177481943, 1}, {515520000, 2}, {527007600, 1}};

struct OffsetCase {
  const char* Name;
  std::string File;
  std::int64_t At;
  std::optional<std::int64_t> Expected;  // seconds east of UTC
};

const OffsetCase kOffsets[] = {
    {"before the first transition, the first type", ZoneFile('2', kTypes, kTransitions, "CST-8"), -2177481944, 29143},
    {"at a transition, its type", ZoneFile('2', kTypes, kTransitions, "CST-8"), 515520000, 32400},
    {"between transitions", ZoneFile('2', kTypes, kTransitions, "CST-8"), 520000000, 32400},
    {"after the last transition, the rule", ZoneFile('2', kTypes, kTransitions, "<+0530>-5:30"), 1900000000, 19800},
    {"a rule west of UTC", ZoneFile('2', kTypes, kTransitions, "EST5"), 1900000000, -18000},
    {"no rule: the last transition's type", ZoneFile('2', kTypes, kTransitions, ""), 1900000000, 28800},
    {"version 1, 32-bit times only", ZoneFile('\0', kTypes, kTransitions), 1900000000, 28800},
    {"a rule with summer time is not read", ZoneFile('2', kTypes, kTransitions, "CST-8CDT,M4.2.0,M9.2.0"), 1900000000,
     std::nullopt},
    {"a rule without a name", ZoneFile('2', kTypes, kTransitions, "-8"), 1900000000, std::nullopt},
    {"a transition to a type that is not there", ZoneFile('2', kTypes, {{0, 7}}, "CST-8"), -1, 29143},
    {"a transition to a type that is not there, used", ZoneFile('2', kTypes, {{0, 7}}, ""), 5, std::nullopt},
    {"no types", ZoneFile('2', {}, {}, "CST-8"), 0, std::nullopt},
    {"not a zone file", std::string(200, 'x'), 0, std::nullopt},
    {"empty", "", 0, std::nullopt},
};

class ZoneFileOffsetTest : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(ZoneFileOffsetTest, ReadsTheOffsetAtTheInstant) {
  const std::optional<std::chrono::seconds> offset = ZoneFileOffsetAt(GetParam().File, GetParam().At);
  ASSERT_EQ(offset.has_value(), GetParam().Expected.has_value()) << GetParam().Name;
  if (offset) {
    EXPECT_EQ(offset->count(), *GetParam().Expected) << GetParam().Name;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ZoneFileOffsetTest, ::testing::ValuesIn(kOffsets));

// Every cut of a good file is refused or read from the bytes it has: the copy of each cut is
// exactly as long as the cut, so AddressSanitizer sees any read past it.
TEST(ZoneFileOffsetTest, EveryCutOfAFileStaysInsideIt) {
  const std::string whole = ZoneFile('2', kTypes, kTransitions, "CST-8");
  for (std::size_t size = 0; size < whole.size(); ++size) {
    const std::string cut = whole.substr(0, size);
    const std::optional<std::chrono::seconds> offset = ZoneFileOffsetAt(cut, 1900000000);
    EXPECT_FALSE(offset.has_value()) << "cut at " << size;
  }
}

// The system's own file, where there is one: China's summers of 1986 to 1991, then UTC+8.
TEST(ZoneFileOffsetTest, ReadsTheSystemsFileForChina) {
  std::ifstream in("/usr/share/zoneinfo/Asia/Shanghai", std::ios::binary);
  if (!in) GTEST_SKIP() << "no tz database on this machine";
  const std::string file{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(ZoneFileOffsetAt(file, 583686000), std::chrono::hours{9});  // 1988-07-01T15:00Z
  EXPECT_EQ(ZoneFileOffsetAt(file, 1'000'000'000), std::chrono::hours{8});
  EXPECT_EQ(ZoneFileOffsetAt(file, 4'000'000'000), std::chrono::hours{8});  // past every transition
}

}  // namespace
}  // namespace morvane
