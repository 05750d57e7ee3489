#include "query/query_cli.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "demo_service/demo_service.h"
#include "demo_service/remaining_ticket_data.h"
#include "query/table_output.h"
#include "queries/remaining_ticket_query.h"
#include "web/text_primitives.h"

namespace morvane::cli {
namespace {

const std::string kCaptionLine =
    "车次\t发站\t到站\t发时\t到时\t历时\t硬座\t软座\t硬卧\t软卧\t特等座\t一等座\t二等座\t高级软卧\t无座";

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  fields.push_back(line.substr(start));
  return fields;
}

// A strict reader for what the client writes: arrays, objects and strings.
class JsonReader final {
 public:
  using Object = std::vector<std::pair<std::string, std::string>>;

  explicit JsonReader(std::string_view text) : text_(text) {}

  // Nothing unless the whole text is one array of flat objects of strings.
  std::optional<std::vector<Object>> ReadArrayOfObjects() {
    std::vector<Object> objects;
    if (!Take('[')) return std::nullopt;
    if (!Take(']')) {
      do {
        auto object = ReadObject();
        if (!object) return std::nullopt;
        objects.push_back(std::move(*object));
      } while (Take(','));
      if (!Take(']')) return std::nullopt;
    }
    SkipBlanks();
    if (at_ != text_.size()) return std::nullopt;
    return objects;
  }

 private:
  void SkipBlanks() {
    while (at_ < text_.size() && std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos) ++at_;
  }

  bool Take(char c) {
    SkipBlanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  std::optional<Object> ReadObject() {
    Object object;
    if (!Take('{')) return std::nullopt;
    if (Take('}')) return object;
    do {
      auto key = ReadString();
      if (!key || !Take(':')) return std::nullopt;
      auto value = ReadString();
      if (!value) return std::nullopt;
      object.emplace_back(std::move(*key), std::move(*value));
    } while (Take(','));
    if (!Take('}')) return std::nullopt;
    return object;
  }

  std::optional<std::string> ReadString() {
    if (!Take('"')) return std::nullopt;
    std::string value;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return value;
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        value.push_back(c);
        continue;
      }
      if (at_ >= text_.size()) return std::nullopt;
      const char escaped = text_[at_++];
      const std::map<char, char> simple{{'"', '"'}, {'\\', '\\'}, {'/', '/'}, {'n', '\n'},
                                        {'r', '\r'}, {'t', '\t'}, {'b', '\b'}, {'f', '\f'}};
      if (const auto it = simple.find(escaped); it != simple.end()) {
        value.push_back(it->second);
      } else if (escaped == 'u' && at_ + 4 <= text_.size()) {
        const int code = std::stoi(std::string(text_.substr(at_, 4)), nullptr, 16);
        if (code >= 0x80) return std::nullopt;  // the writer escapes control characters only
        value.push_back(static_cast<char>(code));
        at_ += 4;
      } else {
        return std::nullopt;
      }
    }
    return std::nullopt;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

bool IsUtf8(std::string_view text) { return text.empty() || !WideFromUtf8(text).empty(); }

class QueryCliTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    service_ = std::make_unique<demo::DemoService>();
    service_->Start("127.0.0.1", 0);
  }
  static void TearDownTestSuite() { service_.reset(); }

  static CliRun Run(std::vector<std::string> args, bool with_service = true) {
    if (with_service && !args.empty()) {
      // Right behind the command, so that a case may still override it or end on a bare option.
      args.insert(args.begin() + 1, {"--service", service_->BaseUrl()});
    }
    std::ostringstream out;
    std::ostringstream err;
    CliRun run;
    run.status = RunQueryCli(args, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
  }

  // The visible cells of the rows the demo service generates, as the client should print them.
  static std::vector<std::vector<std::string>> ExpectedRows(const char* from, const char* to, int month,
                                                            int day) {
    const auto answer = ParseRemainingTicketAnswer(
        TrimBlanks(AnsiFromUtf8(demo::BuildRemainingTicketPage(from, to, month, day))));
    std::vector<std::vector<std::string>> rows;
    for (const auto& row : answer.Rows) {
      auto& cells = rows.emplace_back();
      for (int cell = 2; cell <= 16; ++cell) cells.push_back(Utf8FromAnsi(row[cell]));
    }
    return rows;
  }

  static std::unique_ptr<demo::DemoService> service_;
};

std::unique_ptr<demo::DemoService> QueryCliTest::service_;

TEST_F(QueryCliTest, TicketsPrintsCaptionLineAndTheServiceRowsAsTsv) {
  const CliRun run = Run({"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "上海"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "北京至上海 05月05日 余票信息（共" +
                         std::to_string(ExpectedRows("北京", "上海", 5, 5).size()) + "趟列车）\n");
  ASSERT_FALSE(run.out.empty());
  EXPECT_EQ(run.out.back(), '\n');
  EXPECT_EQ(run.out.find('\r'), std::string::npos);

  const auto lines = Lines(run.out);
  ASSERT_GE(lines.size(), 13u);
  EXPECT_EQ(lines[0], kCaptionLine);
  const auto expected = ExpectedRows("北京", "上海", 5, 5);
  ASSERT_EQ(lines.size(), expected.size() + 1);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(Fields(lines[i + 1]), expected[i]) << "row " << i;
  }
}

TEST_F(QueryCliTest, TicketsTrimsStationsAndTakesMonthAndDayFromTheDate) {
  const CliRun run = Run({"tickets", "--date=2030-12-01", "--from", "  上海\t", "--to= 北京 "});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.rfind("上海至北京 12月01日", 0), 0u) << run.err;
  const auto lines = Lines(run.out);
  const auto expected = ExpectedRows("上海", "北京", 12, 1);
  ASSERT_EQ(lines.size(), expected.size() + 1);
  EXPECT_EQ(Fields(lines[1]), expected[0]);
}

TEST_F(QueryCliTest, TicketsJsonIsAnArrayOfObjectsKeyedByColumnCaption) {
  const CliRun run = Run({"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "上海", "--format", "json"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(IsUtf8(run.out));
  const auto objects = JsonReader(run.out).ReadArrayOfObjects();
  ASSERT_TRUE(objects.has_value()) << run.out;

  const auto captions = Fields(kCaptionLine);
  const auto expected = ExpectedRows("北京", "上海", 5, 5);
  ASSERT_EQ(objects->size(), expected.size());
  for (std::size_t r = 0; r < expected.size(); ++r) {
    ASSERT_EQ((*objects)[r].size(), captions.size());
    for (std::size_t c = 0; c < captions.size(); ++c) {
      EXPECT_EQ((*objects)[r][c].first, captions[c]);
      EXPECT_EQ((*objects)[r][c].second, expected[r][c]);
    }
  }
}

TEST_F(QueryCliTest, TicketsWithoutTrainsPrintsOnlyTheCaptionLine) {
  for (const char* format : {"tsv", "json"}) {
    const CliRun run = Run({"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "北京", "--format", format});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "北京至北京 05月05日,列车余票信息暂无\n");
    EXPECT_EQ(run.out, std::string(format) == "tsv" ? kCaptionLine + "\n" : "[]\n");
  }
}

struct FailureCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* message;  // the start of stderr
};

class QueryCliFailureTest : public QueryCliTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(QueryCliFailureTest, ReportsOnStderrWithStatus) {
  const FailureCase& c = GetParam();
  const CliRun run = Run(c.args);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(IsUtf8(run.err));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QueryCliFailureTest,
    ::testing::Values(
        FailureCase{"MissingFrom", {"tickets", "--date", "2031-05-05", "--to", "上海"}, 2, "请填写发站！！\n"},
        FailureCase{"BlankFrom", {"tickets", "--date", "2031-05-05", "--from", " \t ", "--to", "上海"}, 2, "请填写发站！！\n"},
        FailureCase{"BothEmpty", {"tickets", "--date", "2031-05-05", "--from", "", "--to", ""}, 2, "请填写发站！！\n"},
        FailureCase{"BlankTo", {"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "  "}, 2, "请填写到站！！\n"},
        FailureCase{"MissingDateComesFirst", {"tickets", "--from", "", "--to", ""}, 2, "请选择查询日期！"},
        FailureCase{"MonthThirteen", {"tickets", "--date", "2031-13-01", "--from", "北京", "--to", "上海"}, 2, "morvane-query: invalid date"},
        FailureCase{"NoLeapDay", {"tickets", "--date", "2031-02-29", "--from", "北京", "--to", "上海"}, 2, "morvane-query: invalid date"},
        FailureCase{"OtherDateOrder", {"tickets", "--date", "05/05/2031", "--from", "北京", "--to", "上海"}, 2, "morvane-query: invalid date"},
        FailureCase{"BadFormat", {"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "上海", "--format", "xml"}, 2, "morvane-query: --format"},
        FailureCase{"NotUtf8", {"tickets", "--date", "2031-05-05", "--from", "\xB1\xB1", "--to", "上海"}, 2, "morvane-query: station"},
        FailureCase{"UnknownOption", {"tickets", "--date", "2031-05-05", "--train", "K101"}, 2, "morvane-query: unknown option \"--train\""},
        FailureCase{"OptionWithoutValue", {"tickets", "--from", "北京", "--to", "上海", "--date"}, 2, "morvane-query: option \"--date\" needs a value"},
        FailureCase{"StrayArgument", {"tickets", "北京"}, 2, "morvane-query: unexpected argument"},
        FailureCase{"UnknownCommand", {"trains"}, 2, "morvane-query: unknown command"},
        FailureCase{"UnknownStation", {"tickets", "--date", "2031-05-05", "--from", "火星", "--to", "上海"}, 1, "获取数据失败！\n"},
        FailureCase{"NotHttp", {"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "上海", "--service", "ftp://127.0.0.1:1"}, 1, "获取数据失败！\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QueryCliTest, StoppedServiceIsAFailedExchange) {
  demo::DemoService stopped;
  stopped.Start("127.0.0.1", 0);
  const std::string url = stopped.BaseUrl();
  stopped.Stop();

  const CliRun run = Run({"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "上海", "--service", url},
                         false);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("获取数据失败！\n", 0), 0u) << run.err;
  EXPECT_EQ(run.out, "");
}

TEST_F(QueryCliTest, UsageGoesToStdoutForHelpAndToStderrWithoutCommand) {
  const CliRun help = Run({"tickets", "--help"}, false);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("tickets --date YYYY-MM-DD --from STATION --to STATION"), std::string::npos);

  const CliRun none = Run({}, false);
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.out, "");
  EXPECT_NE(none.err.find("usage: morvane-query"), std::string::npos);
}

TEST(JsonString, EscapesQuotesBackslashesAndControlCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "\"\""},
      {"K101(北京-上海)", "\"K101(北京-上海)\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\t\n\r", "\"\\t\\n\\r\""},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(JsonString(text), quoted);
}

}  // namespace
}  // namespace morvane::cli
