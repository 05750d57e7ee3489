// The stretches tool against the demo service (G817's sold-out 天津 to 秦皇岛, as for the command):
// progress a stretch at a time, then the typed result that follows the command's schema.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "query/mcp_server.h"
#include "support/mcp_reply_lines.h"
#include "tools/query_cli_fixture.h"

namespace morvane::cli {
namespace {

// Sends one stretches call through a server of its own and hands back each line it wrote as parsed
// JSON; the demo service is the fixture's shared service_, so the helper can be static.
class McpStretchesTest : public QueryCliTest {
 protected:
  static std::vector<nlohmann::json> Call(const nlohmann::json& arguments, const nlohmann::json& meta = nullptr) {
    nlohmann::json params = {{"name", "stretches"}, {"arguments", arguments}};
    // The key is left out altogether when no meta is given, so the request carries no progress
    // token and the result is expected alone.
    if (!meta.is_null()) params["_meta"] = meta;
    const nlohmann::json request = {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"}, {"params", params}};
    std::ostringstream log;
    // Ticket and timetable requests go to the same demo service; the fixed today keeps the 2031
    // dates valid whatever day the test runs.
    const std::vector<std::string> replies = test::McpRepliesTo(
        {{"--service=" + service_->BaseUrl(), "--timetable-service=" + service_->BaseUrl()}, [] { return kToday; },
         "/nonexistent"},
        request.dump() + "\n", log);
    std::vector<nlohmann::json> lines;
    for (const std::string& line : replies) lines.push_back(nlohmann::json::parse(line));
    return lines;
  }
};

// The tests copy this before changing it, so each starts from the same good arguments.
const nlohmann::json kWanted = {{"date", "2031-05-02"}, {"from", "天津"}, {"to", "秦皇岛"}, {"train", "G817"}};

TEST_F(McpStretchesTest, TellsProgressThenTheStretchWithSeats) {
  const auto lines = Call(kWanted, {{"progressToken", "s-1"}});
  // The third stretch is the first with seats and ends the search: two progress lines tell the
  // misses, and the result itself tells the third.
  ASSERT_EQ(lines.size(), 3u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(lines[i]["method"], "notifications/progress") << lines[i];
    EXPECT_EQ(lines[i]["params"]["progress"], i + 1);
    // The total counts the stretches that could be tried, not those asked: 7 here, though the
    // search stops after 3 requests.
    EXPECT_EQ(lines[i]["params"]["total"], 7);
  }
  EXPECT_TRUE(lines[0]["params"]["message"].get<std::string>().ends_with(": no seats")) << lines[0];
  const nlohmann::json& result = lines[2]["result"];
  ASSERT_EQ(result["isError"], false) << result;
  ExpectMatchesSchema("stretches", result["structuredContent"].dump());
  const auto& content = result["structuredContent"];
  EXPECT_EQ(content["found"], 1);
  EXPECT_EQ(content["requests"], 3);
  EXPECT_EQ(content["stretches"][2]["outcome"], "seats");
  EXPECT_EQ(content["stretches"][2]["train"]["train_code"], "G817");
  const std::string text = result["content"][0]["text"];
  EXPECT_NE(text.find("1 stop before 天津"), std::string::npos) << text;
}

TEST_F(McpStretchesTest, ArgumentsAndTheTrainsStopsInItsWords) {
  struct Case {
    nlohmann::json arguments;
    const char* message;
  };
  // Each bad call differs from the good one in a single argument, so the message can only come
  // from that change.
  nlohmann::json not_a_stop = kWanted;
  not_a_stop["to"] = "上海";
  nlohmann::json bad_class = kWanted;
  bad_class["seat_classes"] = {"sofa"};
  nlohmann::json no_train = kWanted;
  no_train.erase("train");
  const Case cases[] = {
      {not_a_stop, "the train G817 does not stop at 上海"},
      {bad_class, "seat_classes"},
      {no_train, "argument train is required"},
  };
  for (const Case& c : cases) {
    const auto lines = Call(c.arguments);
    ASSERT_EQ(lines.size(), 1u);
    const nlohmann::json& result = lines[0]["result"];
    // The failure comes as a tool result with isError, not as a JSON-RPC error, so the reply still
    // has a result member.
    EXPECT_EQ(result["isError"], true) << result;
    // A substring is enough: for the bad class only the argument's name is pinned, not the wording
    // around it.
    EXPECT_NE(result["content"][0]["text"].get<std::string>().find(c.message), std::string::npos) << result;
  }
}

}  // namespace
}  // namespace morvane::cli
