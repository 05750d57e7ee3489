#include "demo_service/remaining_ticket_data.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "demo_service/demo_routes.h"
#include "demo_service/form_fields.h"
#include "queries/remaining_ticket_query.h"
#include "queries/ticket_service.h"
#include "web/text_primitives.h"

namespace morvane::demo {
namespace {

RemainingTicketAnswer ParsePage(const std::string& page_utf8) {
  return ParseRemainingTicketAnswer(TrimBlanks(AnsiFromUtf8(page_utf8)));
}

std::string Utf8(const std::string& working) { return Utf8FromAnsi(working); }

int Minutes(const std::string& clock) {
  EXPECT_EQ(clock.size(), 5u) << clock;
  EXPECT_EQ(clock[2], ':') << clock;
  return std::stoi(clock.substr(0, 2)) * 60 + std::stoi(clock.substr(3, 2));
}

int CountOf(const std::string& text, const std::string& what) {
  int count = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

struct PageCase {
  const char* from;
  const char* to;
  int month;
  int day;
};

class GeneratedPageTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(GeneratedPageTest, ParsesIntoCompleteRowsOfEveryClass) {
  const PageCase& c = GetParam();
  const std::string page = BuildRemainingTicketPage(c.from, c.to, c.month, c.day);
  ASSERT_GE(AnsiFromUtf8(page).size(), kMinimumRowAnswerLength);

  const RemainingTicketAnswer answer = ParsePage(page);
  ASSERT_TRUE(answer.RowsParsed);
  ASSERT_GE(answer.Rows.size(), 12u);
  // Every live call becomes a row; the commented-out ones do not.
  const int commented = CountOf(page, "//parent.mygrid.addRow(");
  EXPECT_GE(commented, 1);
  EXPECT_EQ(answer.Rows.size(),
            static_cast<std::size_t>(CountOf(page, "parent.mygrid.addRow(") - commented));
  EXPECT_EQ(Utf8(answer.Caption), std::string(c.from) + "至" + c.to + " " +
                                      (c.month < 10 ? "0" : "") + std::to_string(c.month) + "月" +
                                      (c.day < 10 ? "0" : "") + std::to_string(c.day) + "日 余票信息（共" +
                                      std::to_string(answer.Rows.size()) + "趟列车）");

  const std::set<std::string> seat_words{"有", "无", "--"};
  std::set<std::string> classes;
  std::set<std::string> codes;
  bool overnight = false;
  bool with_route = false;
  bool without_route = false;
  for (const RemainingTicketRow& row : answer.Rows) {
    ASSERT_EQ(row.size(), 18u);
    const std::string caption = Utf8(row[2]);
    const std::string code = Utf8(row[17]);
    EXPECT_EQ(caption.find('^'), std::string::npos) << caption;
    if (caption.find('(') == std::string::npos) {
      without_route = true;
      EXPECT_EQ(code, "") << caption;
      codes.insert(caption);
      classes.insert(std::isdigit(static_cast<unsigned char>(caption[0])) ? "plain" : caption.substr(0, 1));
    } else {
      with_route = true;
      EXPECT_EQ(caption.substr(0, caption.find('(')), code);
      EXPECT_EQ(caption.back(), ')') << caption;
      codes.insert(code);
      classes.insert(std::isdigit(static_cast<unsigned char>(code[0])) ? "plain" : code.substr(0, 1));
    }
    EXPECT_EQ(Utf8(row[3]), c.from);
    EXPECT_EQ(Utf8(row[4]), c.to);
    const int departure = Minutes(row[5]);
    const int arrival = Minutes(row[6]);
    const int duration = Minutes(row[7]);
    EXPECT_LT(departure, 24 * 60);
    EXPECT_EQ((departure + duration) % (24 * 60), arrival) << caption;
    if (departure + duration >= 24 * 60) overnight = true;
    for (int cell = 8; cell <= 16; ++cell) {
      const std::string seat = Utf8(row[cell]);
      const bool number = !seat.empty() && seat.find_first_not_of("0123456789") == std::string::npos;
      EXPECT_TRUE(number || seat_words.count(seat) == 1) << caption << " cell " << cell << ": " << seat;
    }
  }
  EXPECT_EQ(classes, (std::set<std::string>{"G", "D", "Z", "T", "K", "plain"}));
  EXPECT_EQ(codes.size(), answer.Rows.size()) << "train codes repeat";
  EXPECT_TRUE(overnight);
  EXPECT_TRUE(with_route);
  EXPECT_TRUE(without_route);
}

INSTANTIATE_TEST_SUITE_P(StationPairs, GeneratedPageTest,
                         ::testing::Values(PageCase{"北京", "上海", 5, 5}, PageCase{"上海", "北京", 12, 31},
                                           PageCase{"阿克苏", "遵化", 1, 1},
                                           PageCase{"乌鲁木齐", "三亚", 2, 29},
                                           PageCase{"鄂尔多斯", "霍林郭勒", 7, 15}));

TEST(GeneratedPage, IsDeterministicAndKeepsTrainsAcrossDays) {
  const std::string first = BuildRemainingTicketPage("北京", "上海", 5, 5);
  EXPECT_EQ(first, BuildRemainingTicketPage("北京", "上海", 5, 5));

  const std::string other_day = BuildRemainingTicketPage("北京", "上海", 5, 6);
  EXPECT_NE(first, other_day);
  const auto a = ParsePage(first).Rows;
  const auto b = ParsePage(other_day).Rows;
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i][2], b[i][2]);
    EXPECT_EQ(a[i][5], b[i][5]);
  }
}

TEST(GeneratedPage, SameStationGivesShortAnswerWithoutTrains) {
  const RemainingTicketAnswer answer = ParsePage(BuildRemainingTicketPage("北京", "北京", 5, 5));
  EXPECT_FALSE(answer.RowsParsed);
  EXPECT_EQ(Utf8(answer.Caption), "北京至北京 05月05日,列车余票信息暂无");
}

struct FormCase {
  const char* name;
  const char* body;
  bool answered;
};

class RemainingTicketFormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(RemainingTicketFormTest, RefusesMalformedRequests) {
  const auto fields = ParseFormFields(GetParam().body);
  ASSERT_TRUE(fields.has_value());
  const std::string answer = AnswerRemainingTicketForm(*fields);
  if (GetParam().answered) {
    EXPECT_TRUE(ParsePage(answer).RowsParsed);
  } else {
    EXPECT_EQ(answer, kRefusedAnswer);
  }
}

// 北京 = %E5%8C%97%E4%BA%AC, 上海 = %E4%B8%8A%E6%B5%B7.
INSTANTIATE_TEST_SUITE_P(
    Forms, RemainingTicketFormTest,
    ::testing::Values(
        FormCase{"Full", "lx=0&nmonth3=05&nday3=05&startStation_ticketLeft=%E5%8C%97%E4%BA%AC&arriveStation_ticketLeft=%E4%B8%8A%E6%B5%B7", true},
        FormCase{"OneDigitDay", "nmonth3=5&nday3=9&startStation_ticketLeft=%E5%8C%97%E4%BA%AC&arriveStation_ticketLeft=%E4%B8%8A%E6%B5%B7", true},
        FormCase{"UnknownStation", "nmonth3=05&nday3=05&startStation_ticketLeft=%E7%81%AB%E6%98%9F&arriveStation_ticketLeft=%E4%B8%8A%E6%B5%B7", false},
        FormCase{"StationWithBlank", "nmonth3=05&nday3=05&startStation_ticketLeft=%E5%8C%97%E4%BA%AC+&arriveStation_ticketLeft=%E4%B8%8A%E6%B5%B7", false},
        FormCase{"MissingArrival", "nmonth3=05&nday3=05&startStation_ticketLeft=%E5%8C%97%E4%BA%AC", false},
        FormCase{"MonthThirteen", "nmonth3=13&nday3=05&startStation_ticketLeft=%E5%8C%97%E4%BA%AC&arriveStation_ticketLeft=%E4%B8%8A%E6%B5%B7", false},
        FormCase{"DayZero", "nmonth3=05&nday3=00&startStation_ticketLeft=%E5%8C%97%E4%BA%AC&arriveStation_ticketLeft=%E4%B8%8A%E6%B5%B7", false},
        FormCase{"DayNotANumber", "nmonth3=05&nday3=5x&startStation_ticketLeft=%E5%8C%97%E4%BA%AC&arriveStation_ticketLeft=%E4%B8%8A%E6%B5%B7", false},
        FormCase{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct DecodeCase {
  const char* encoded;
  std::optional<std::string> decoded;
};

TEST(FormFields, DecodesPercentEscapesAndPlus) {
  const DecodeCase cases[] = {
      {"%E5%8C%97%e4%ba%ac", std::string("北京")},
      {"a+b", std::string("a b")},
      {"100%25", std::string("100%")},
      {"%E5%8C", std::string("\xE5\x8C")},
      {"%E", std::nullopt},
      {"%", std::nullopt},
      {"%G0", std::nullopt},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(DecodeFormValue(c.encoded), c.decoded) << c.encoded;
}

TEST(FormFields, SplitsPairsAndKeepsFirstOfRepeatedNames) {
  const auto fields = ParseFormFields("a=1&&b=&c&a=2");
  ASSERT_TRUE(fields.has_value());
  EXPECT_EQ(*fields, (FormFields{{"a", "1"}, {"b", ""}, {"c", ""}}));
  EXPECT_FALSE(ParseFormFields("a=%ZZ").has_value());
}

TEST(DemoRoutes, FindsRoutesByExactPath) {
  EXPECT_NE(FindDemoRoute(kRemainingTicketPath), nullptr);
  EXPECT_EQ(FindDemoRoute("/TrainQuery/unknown.jsp"), nullptr);
  EXPECT_EQ(FindDemoRoute(std::string(kRemainingTicketPath) + "/"), nullptr);
}

}  // namespace
}  // namespace morvane::demo
