#pragma once

// The command-line client run in-process against the demo service, whose clock stands still, and
// the checks its JSON output gets.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "demo_service/demo_service.h"
#include "demo_service/remaining_ticket_data.h"
#include "demo_service/service_clock.h"
#include "queries/remaining_ticket_query.h"
#include "query/query_cli.h"
#include "support/tsv_lines.h"
#include "web/text_primitives.h"

namespace morvane::cli {

inline constexpr CivilDate kToday{2031, 5, 1};
// The service's clock stands at 08:00 that day, so that its seat counts hold still.
inline const demo::ClockMinute kServiceNow = demo::MinuteOf(kToday, 8 * 60);
inline constexpr std::string_view kHelpHint = "Try \"morvane-query --help\" for the commands and options.\n";

inline const std::string kCaptionLine =
    "车次\t发站\t到站\t发时\t到时\t历时\t硬座\t软座\t硬卧\t软卧\t特等座\t一等座\t二等座\t高级软卧\t无座";

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

using test::Fields;
using test::Lines;

inline bool IsUtf8(std::string_view text) { return WideFromStandardUtf8(text).has_value(); }

class QueryCliTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    service_ = std::make_unique<demo::DemoService>(demo::ServiceClock(kServiceNow, 0));
    service_->Start("127.0.0.1", 0);
  }
  static void TearDownTestSuite() { service_.reset(); }

  // Runs with today 2031-05-01 (the service sells 2031-05-01 to 2031-05-15) in directory,
  // where a services.ini may stand.
  static CliRun Run(std::vector<std::string> args, bool with_service = true,
                    const std::filesystem::path& directory = std::filesystem::path("/nonexistent")) {
    if (with_service && !args.empty()) {
      // Right behind the command, so that a case may still override it or end on a bare option.
      args.insert(args.begin() + 1, {"--service", service_->BaseUrl()});
    }
    std::ostringstream out;
    std::ostringstream err;
    CliRun run;
    run.status = RunQueryCli(args, out, err, CliContext{kToday, directory});
    run.out = out.str();
    run.err = err.str();
    return run;
  }

  // The visible cells of the rows the demo service generates, as the client should print them.
  static std::vector<std::vector<std::string>> ExpectedRows(const char* from, const char* to, int month,
                                                            int day) {
    const auto answer = ParseRemainingTicketAnswer(
        TrimBlanks(AnsiFromUtf8(demo::BuildRemainingTicketPage(from, to, month, day, kServiceNow))));
    std::vector<std::vector<std::string>> rows;
    for (const auto& row : answer.Rows) {
      auto& cells = rows.emplace_back();
      for (int cell = 2; cell <= 16; ++cell) cells.push_back(Utf8FromAnsi(row[cell]));
    }
    return rows;
  }

  static inline std::unique_ptr<demo::DemoService> service_;
};

// A JSON output parsed, or a test failure naming the text.
inline nlohmann::json ParseJson(const std::string& text) {
  nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  EXPECT_FALSE(parsed.is_discarded()) << "not JSON: " << text;
  return parsed;
}

// The output of a command checked against the command's JSON Schema by a real validator
// (Python's jsonschema, draft 2020-12), run as a separate program on a scratch file; with
// json_lines every line is a document of its own.
inline void ExpectMatchesSchema(std::string_view command, const std::string& json, bool json_lines = false) {
  std::string path = (std::filesystem::temp_directory_path() / "morvane_json_XXXXXX").string();
  const int descriptor = mkstemp(path.data());
  ASSERT_GE(descriptor, 0);
  close(descriptor);
  std::ofstream(path, std::ios::binary) << json;
  const std::string schema = std::string(MORVANE_SCHEMA_DIR) + "/" + std::string(command) + ".schema.json";
  const std::string call = std::string(MORVANE_JSON_VALIDATOR) + (json_lines ? " --lines '" : " '") + schema + "' '" +
                           path + "' 2>&1";
  std::string report;
  FILE* validator = popen(call.c_str(), "r");
  ASSERT_NE(validator, nullptr);
  char chunk[4096];
  for (std::size_t got; (got = fread(chunk, 1, sizeof chunk, validator)) > 0;) report.append(chunk, got);
  const int status = pclose(validator);
  std::filesystem::remove(path);
  EXPECT_EQ(status, 0) << command << " output does not match its schema:\n" << report << "\n" << json.substr(0, 2000);
}

// The records of an RFC 4180 text (CR LF after each), or nothing when it is not well formed: a
// quote inside an unquoted field, text after a closing quote, an unclosed quote, a bare line end.
inline std::optional<std::vector<std::vector<std::string>>> ReadCsv(std::string_view text) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::size_t i = 0;
  while (i < text.size()) {
    std::string field;
    if (text[i] == '"') {
      for (++i;; ++i) {
        if (i >= text.size()) return std::nullopt;
        if (text[i] != '"') {
          field += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          ++i;
          break;
        }
      }
    } else {
      for (; i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n'; ++i) {
        if (text[i] == '"') return std::nullopt;
        field += text[i];
      }
    }
    record.push_back(std::move(field));
    if (i < text.size() && text[i] == ',') {
      ++i;
    } else if (text.substr(i, 2) == "\r\n") {
      i += 2;
      records.push_back(std::move(record));
      record.clear();
    } else {
      return std::nullopt;
    }
  }
  return records;
}

}  // namespace morvane::cli
