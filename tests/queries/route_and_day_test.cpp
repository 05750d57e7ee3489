/*
 * Puts a route and day, given as text, through CheckRouteAndDayText and compares the problem,
 * notes and unlisted names that come back. A check yields either a Route or a Problem, and notes
 * may come with both. Days are measured against a fixed today, so the expected ranges hold
 * whatever the real date is. Separate tests cover the next step, where TicketQueryOf turns a route
 * into form fields, the reading of ISO dates, and the window's messages for text that fits several
 * stations or none.
 */
#include "queries/route_and_day.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "queries/station_pinyin.h"
#include "support/gbk.h"

namespace morvane {
namespace {

// The dates in the expected messages hang on this value: without a fourth argument the check
// accepts today and the 14 days after it, here 2031-05-01 to 2031-05-15. Moving it means moving
// the dates in the tables too.
constexpr CivilDate kToday{2031, 5, 1};

// A route and day given as text, checked the same way for every front door, in its names.
TEST(RouteAndDayTextTest, ChecksAndNamesTheArguments) {
  // These names are woven into the messages, as in "(from STATION)" or "to: the character ...", so
  // a caller reads about the argument it passed.
  const RouteArgumentNames tool{"date", "from", "to"};
  const struct {
    const char* name;
    // A missing date is nullopt, while a missing station is blank text; two blanks count as no
    // station because the text is trimmed first.
    std::optional<std::string> date;
    std::string from, to;
    std::string problem = {};           // empty: checked
    std::string from_out = {}, to_out = {};  // UTF-8
    // Notes gathered before a problem are kept: "beijing" to "sy" fails on the arrival and still
    // reports how the departure was read.
    std::vector<std::string> notes = {};
    std::vector<std::string> unlisted = {};
  } cases[] = {
      {"listed", "2031-05-01", "北京", " 上海 ", "", "北京", "上海"},
      {"the last day", "2031-05-15", "北京", "上海", "", "北京", "上海"},
      {"no date", std::nullopt, "北京", "上海", "请选择查询日期！ (date YYYY-MM-DD)"},
      {"not a day", "2031-02-29", "北京", "上海", "invalid date \"2031-02-29\", expected YYYY-MM-DD"},
      {"before today", "2031-04-30", "北京", "上海",
       "date 2031-04-30 is not a day the service sells: choose one from 2031-05-01 to 2031-05-15"},
      {"beyond the days on sale", "2031-05-16", "北京", "上海",
       "date 2031-05-16 is not a day the service sells: choose one from 2031-05-01 to 2031-05-15"},
      {"no departure", "2031-05-02", "  ", "上海", "请填写发站！！ (from STATION)"},
      {"no arrival", "2031-05-02", "北京", "", "请填写到站！！ (to STATION)"},
      {"not UTF-8", "2031-05-02", "\xB1\xB1", "上海", "from: station names must be UTF-8"},
      {"no GBK form", "2031-05-02", "北京", "서울",
       "to: the character \"서\" (U+C11C) has no GBK form, so the service cannot be asked for it"},
      {"by pinyin", "2031-05-02", "beijing", "sh", "", "北京", "上海",
       {"from \"beijing\" is taken as 北京, the station of the list it reads as",
        "to \"sh\" is taken as 上海, the station of the list it reads as"}},
      {"several by pinyin, after a note", "2031-05-02", "beijing", "sy",
       "to \"sy\" fits several stations of the list: 三亚, 沈阳, 十堰; give one of them", "", "",
       {"from \"beijing\" is taken as 北京, the station of the list it reads as"}},
      {"unlisted", "2031-05-02", "火星", "上海", "", "火星", "上海",
       {"\"火星\" is not in the station list; asking the service anyway"}, {"火星"}},
  };
  for (const auto& c : cases) {
    // The conversion is spelled out because both branches need one type. The view points into the
    // table row, which outlives the call.
    const RouteAndDayCheck check = CheckRouteAndDayText(
        {c.date ? std::optional<std::string_view>(*c.date) : std::nullopt, c.from, c.to}, kToday, tool);
    EXPECT_EQ(check.Problem, c.problem) << c.name;
    EXPECT_EQ(check.Route.has_value(), c.problem.empty()) << c.name;
    EXPECT_EQ(check.Notes, c.notes) << c.name;
    EXPECT_EQ(check.Unlisted, c.unlisted) << c.name;
    // Without a route the lines below would dereference an empty optional. The row without a date
    // ends here too, so *c.date is there to read further down.
    if (!check.Route) continue;
    EXPECT_EQ(Utf8FromAnsi(check.Route->From), c.from_out) << c.name;
    EXPECT_EQ(Utf8FromAnsi(check.Route->To), c.to_out) << c.name;
    EXPECT_EQ(IsoDate(check.Route->Date), *c.date) << c.name;
  }
  // The command line's names.
  const RouteAndDayCheck cli =
      CheckRouteAndDayText({"2031-04-30", "北京", "上海"}, kToday, {"--date", "--from", "--to"});
  EXPECT_EQ(cli.Problem, "--date 2031-04-30 is not a day the service sells: choose one from 2031-05-01 to 2031-05-15");

  // A watch may wait for a day's sale, up to its reach and no further.
  const RouteArgumentNames names{"--date", "--from", "--to"};
  // The fourth argument replaces the usual reach: 60 days after 1 May is 30 June, so that day
  // passes and 1 July is refused, with words about waiting instead of selling.
  EXPECT_TRUE(CheckRouteAndDayText({"2031-05-16", "北京", "上海"}, kToday, names, 60).Route);
  EXPECT_TRUE(CheckRouteAndDayText({"2031-06-30", "北京", "上海"}, kToday, names, 60).Route);
  EXPECT_EQ(CheckRouteAndDayText({"2031-07-01", "北京", "上海"}, kToday, names, 60).Problem,
            "--date 2031-07-01 is not a day a watch can wait for: choose one from 2031-05-01 to 2031-06-30");
  // A longer reach extends the range forwards and leaves its start alone, so yesterday is still
  // refused.
  EXPECT_FALSE(CheckRouteAndDayText({"2031-04-30", "北京", "上海"}, kToday, names, 60).Route);
}

// The form fields: two-digit month and day, the stations percent-encoded from GBK.
TEST(RouteAndDayTest, MakesTheFormFields) {
  const TicketQuery query = TicketQueryOf({{2031, 5, 7}, Gbk("北京"), Gbk("上海")});
  EXPECT_EQ(query.QueryMonth, "05");
  EXPECT_EQ(query.QueryDay, "07");
  // Compared with EncodeQueryValue itself, so this pins which bytes are encoded, not the form of
  // the escapes.
  EXPECT_EQ(query.FromStationEncoded, EncodeQueryValue(Gbk("北京")));
  EXPECT_EQ(query.ToStationEncoded, EncodeQueryValue(Gbk("上海")));
}

TEST(RouteAndDayTest, ReadsIsoDates) {
  // 2032 is a leap year; 2100 is not, being divisible by 100 but not by 400. Year 0, a one-digit
  // month, other separators and a trailing blank are refused as well.
  const std::pair<const char*, std::optional<CivilDate>> cases[] = {
      {"2031-05-07", CivilDate{2031, 5, 7}}, {"2032-02-29", CivilDate{2032, 2, 29}}, {"2031-02-29", std::nullopt},
      {"2100-02-29", std::nullopt},          {"0000-01-01", std::nullopt},           {"2031-5-07", std::nullopt},
      {"2031/05/07", std::nullopt},          {"2031-05-07 ", std::nullopt},          {"", std::nullopt}};
  for (const auto& [text, date] : cases) EXPECT_EQ(ParseIsoDate(text), date) << text;
}

}  // namespace
}  // namespace morvane

namespace morvane {
namespace {

// The window's words for a box whose text fits several stations: in the drop-down's order, a long
// list cut to a dozen with the count.
TEST(StationWordsTest, SeveralStationsAreNamedBestFirstAndALongListIsCut) {
  // The candidates go in with 宝鸡 first and come out with 北京 first, so the message ranks them by
  // the typed text itself.
  EXPECT_EQ(SeveralStationsMessage("发站", "bj", {"宝鸡", "北京"}),
            "发站“bj”可指多个车站：北京、宝鸡。\n请从下拉列表中选择一个车站。");
  const StationText many = ResolveStationText("s");
  // The check of the shortened form below needs more than a dozen candidates, so the test stops if
  // the list no longer gives them for "s".
  ASSERT_GT(many.Candidates.size(), 12u);
  const std::string message = SeveralStationsMessage("到站", "s", many.Candidates);
  EXPECT_TRUE(message.starts_with("到站“s”可指多个车站：" + StationsByMatch("s")[0] + "、")) << message;
  // The number is the total of candidates, not of those left out.
  EXPECT_NE(message.find("等 " + std::to_string(many.Candidates.size()) + " 个车站"), std::string::npos) << message;
  EXPECT_EQ(UnlistedStationsNote({}), "");
  EXPECT_EQ(UnlistedStationsNote({"北京南", "虹桥"}),
            "“北京南”不在车站列表中，查询服务可能也不认识它。\n“虹桥”不在车站列表中，查询服务可能也不认识它。");
}

}  // namespace
}  // namespace morvane
