/*
 * Checks the functions that read facts out of the text cells of a ticket row: times, the day of
 * arrival, seats, the type of train and the ends of its route. Cells may hold dashes, blanks or
 * unexpected text, so most of these readers return an optional and the tables spend many rows on
 * input that must give nothing. Chinese cells are built with Gbk because the readers work on GBK
 * bytes.
 */
#include "queries/ticket_facts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/gbk.h"

namespace morvane {
namespace {

struct TimeCase {
  const char* text;
  std::optional<int> clock;     // as a time of day
  std::optional<int> duration;  // as a travel time
};

// Both readers count minutes: 07:05 is 7 * 60 + 5 = 425, and 57:57 is 57 * 60 + 57 = 3477. Hours
// may have one digit, and three in a duration but not four; minutes need exactly two digits and
// stay below 60. Signs and blanks are refused, though common number parsers would accept some of
// them.
TEST(TicketFactsTest, TimesAndDurations) {
  const TimeCase cases[] = {
      {"07:05", 425, 425},
      {"7:05", 425, 425},
      {"00:00", 0, 0},
      {"23:59", 1439, 1439},
      {"24:00", std::nullopt, 1440},  // a duration may run past a day, a clock may not
      {"57:57", std::nullopt, 3477},
      {"120:05", std::nullopt, 7205},
      {"1200:05", std::nullopt, std::nullopt},
      {"07:60", std::nullopt, std::nullopt},
      {"07:5", std::nullopt, std::nullopt},
      {"07:055", std::nullopt, std::nullopt},
      {":05", std::nullopt, std::nullopt},
      {"-1:05", std::nullopt, std::nullopt},
      {"+1:05", std::nullopt, std::nullopt},
      {"07:+5", std::nullopt, std::nullopt},
      {"07.05", std::nullopt, std::nullopt},
      {" 7:05", std::nullopt, std::nullopt},
      {"--", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const TimeCase& c : cases) {
    EXPECT_EQ(ClockMinutes(c.text), c.clock) << c.text;
    EXPECT_EQ(DurationMinutes(c.text), c.duration) << c.text;
  }
}

// The offset is the number of whole days in departure plus duration. 20:57 is 1257 minutes and
// 57:57 is 3477, together 4734, and 4734 / 1440 gives 3. The sum for 23:00 and 49:00 is exactly
// 4320, so midnight already belongs to the third day. A departure of 25:00 is no clock time and
// gives nothing.
TEST(TicketFactsTest, ArrivalDayOffsetFromDepartureAndDuration) {
  struct Case {
    const char* departure;
    const char* duration;
    std::optional<int> offset;
  } const cases[] = {
      {"08:00", "5:30", 0},
      {"14:19", "06:56", 0},
      {"18:00", "5:59", 0},   // 23:59 the same day
      {"18:00", "6:00", 1},   // midnight is the next day
      {"03:09", "29:50", 1},
      {"22:12", "1:50", 1},
      {"20:57", "57:57", 3},  // 78:54 after midnight of the first day
      {"01:32", "39:20", 1},  // 40:52: 16:52 on the next day
      {"23:00", "49:00", 3},
      {"", "5:30", std::nullopt},
      {"08:00", "--", std::nullopt},
      {"25:00", "1:00", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ArrivalDayOffset(c.departure, c.duration), c.offset) << c.departure << " + " << c.duration;
  }
}

TEST(TicketFactsTest, SeatCells) {
  struct Case {
    std::string cell;
    // Has three states: false for "--", a seat this train does not sell; true for a seat on sale
    // even if none is left; and nothing when the cell cannot be read.
    std::optional<bool> sold;
    std::optional<bool> available;
    // Set for numbers alone. 有 says there are seats without saying how many, so it has no count
    // and still passes as at least three.
    std::optional<long> count;
    bool at_least_three;
  } const cases[] = {
      {"--", false, false, std::nullopt, false},
      {Gbk("无"), true, false, std::nullopt, false},
      {Gbk("有"), true, true, std::nullopt, true},
      {"0", true, false, 0, false},
      {"2", true, true, 2, false},
      {"3", true, true, 3, true},
      {"024", true, true, 24, true},
      {"9999999999", std::nullopt, std::nullopt, std::nullopt, false},  // no count that long
      {"-3", std::nullopt, std::nullopt, std::nullopt, false},
      {"*", std::nullopt, std::nullopt, std::nullopt, false},
      {Gbk("候补"), std::nullopt, std::nullopt, std::nullopt, false},
      {"", std::nullopt, std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    const SeatCell seats = ReadSeatCell(c.cell);
    EXPECT_EQ(seats.Sold, c.sold) << c.cell;
    EXPECT_EQ(seats.Available, c.available) << c.cell;
    EXPECT_EQ(seats.Count, c.count) << c.cell;
    // "024" is read as decimal 24, not as octal 20. An unreadable cell does not reach the minimum.
    EXPECT_EQ(SeatsAtLeast(c.cell, 3), c.at_least_three) << c.cell;
  }
}

// Small letters count as capitals. Codes that are all digits, start with another letter or are
// empty fall under 'O'.
TEST(TicketFactsTest, TrainTypeByTheCodesFirstLetter) {
  const std::pair<const char*, char> cases[] = {
      {"G1", 'G'}, {"D302", 'D'}, {"C2001", 'C'}, {"Z1", 'Z'}, {"T7", 'T'}, {"K609", 'K'},
      {"g1", 'G'}, {"k9", 'K'}, {"3934", 'O'}, {"Y501", 'O'}, {"L12", 'O'}, {"", 'O'},
  };
  for (const auto& [code, type] : cases) EXPECT_EQ(TrainTypeOf(code), type) << code;
}

// The text between the brackets is split at its first dash, so "甲-乙-丙" ends in "乙-丙", and an empty
// terminus is allowed. A missing dash, missing brackets or brackets in the wrong order give
// nothing. Second bytes of GBK characters start at 0x40, so none can be mistaken for a dash or a
// bracket.
TEST(TicketFactsTest, RouteEndsOfTheCaption) {
  struct Case {
    std::string caption;
    std::optional<std::pair<std::string, std::string>> ends;
  } const cases[] = {
      {Gbk("G1(北京南-上海虹桥)"), std::pair{Gbk("北京南"), Gbk("上海虹桥")}},
      {Gbk("K609(哈尔滨-昆明)"), std::pair{Gbk("哈尔滨"), Gbk("昆明")}},
      {Gbk("T7(北京-)"), std::pair{Gbk("北京"), std::string()}},
      {Gbk("K1(甲-乙-丙)"), std::pair{Gbk("甲"), Gbk("乙-丙")}},
      {Gbk("K1(北京上海)"), std::nullopt},
      {Gbk("K1北京-上海"), std::nullopt},
      {Gbk("K1)北京-上海("), std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto ends = RouteEndsOfCaption(c.caption);
    // Stops the test on a mismatch, because the lines below read both optionals once one of them
    // is known to be set.
    ASSERT_EQ(ends.has_value(), c.ends.has_value()) << c.caption;
    if (!ends) continue;
    EXPECT_EQ(ends->Origin, c.ends->first);
    EXPECT_EQ(ends->Terminus, c.ends->second);
  }
}

}  // namespace
}  // namespace morvane
