/*
 * Drives the MCP server inside the test process at three levels: Feed takes input in arbitrary
 * pieces and returns the finished replies, Handle takes one whole message, and RunMcpServer reads
 * a descriptor until it ends. Requests are JSON-RPC messages, one to a line, and diagnostics go to
 * a separate stream, so replies and log are checked apart. The date is fixed and the ticket
 * service is a scripted one on this machine or an address that is not expected to be reached.
 */
#include "query/mcp_server.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/scripted_server.h"

namespace morvane::cli {
namespace {

constexpr CivilDate kToday{2031, 5, 1};

// Today comes in as a function, so the server's idea of the date is the test's and not the
// machine's. The options are needed only where a tool call may go to a service.
McpServerSettings Settings(std::vector<std::string> service_options = {}) {
  return {std::move(service_options), [] { return kToday; }, "/nonexistent"};
}

// Leaves out the line end, so that callers can choose it, split it off or omit it.
std::string Ping(int id) { return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"ping"})"; }

struct FramingCase {
  const char* name;
  // Each element becomes one call of Feed, so the boundaries between elements are the boundaries
  // between reads.
  std::vector<std::string> reads;      // the input as it arrives
  std::vector<std::string> replies;    // "id:N" for a result with that id, "error:CODE" for an error
  const char* log = "";                // stderr holds it
};

// One reply a request, in order, whatever the pieces the input arrives in.
TEST(McpFramingTest, RepliesToEveryRequestOfTheInput) {
  const std::string long_line(kMaxMcpMessageBytes + 10, 'x');
  // nested(3) is "[[[]]]": valid JSON, so only its depth can be the reason for a refusal.
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  const std::string deep_params = R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"a":)" + nested(100'000) + "}}";
  const std::string deep_id = R"({"jsonrpc":"2.0","id":)" + nested(100'000) + R"(,"method":"ping"})";
  // 62 arrays inside the params object inside the message object make 64 levels, which is still
  // accepted.
  const std::string params_at_the_limit = R"({"jsonrpc":"2.0","id":2,"method":"ping","params":{"a":)" + nested(62) + "}}";
  // Brackets in a string are not nesting. The escaped quote near the end checks that a depth count
  // does not take it for the end of the string.
  const std::string brackets_in_a_string =
      R"({"jsonrpc":"2.0","id":3,"method":"ping","params":{"a":")" + std::string(1000, '[') + R"(\""}})";
  // The codes are JSON-RPC's: -32700 for text that does not parse, -32600 for an invalid request,
  // -32601 for an unknown method, -32602 for bad params. Notifications and stray responses get no
  // reply. An overlong line gets one error, however many pieces it came in, and reading resumes
  // after its line end.
  const FramingCase cases[] = {
      {"one request", {Ping(1) + "\n"}, {"id:1"}},
      {"split across reads", {R"({"jsonrpc":"2.0","id":1,"me)", R"(thod":"pi)", "ng\"}\n"}, {"id:1"}},
      {"split at the line end", {Ping(1), "\n"}, {"id:1"}},
      {"several in one read", {Ping(1) + "\n" + Ping(2) + "\n" + Ping(3) + "\n"}, {"id:1", "id:2", "id:3"}},
      {"CR LF", {Ping(4) + "\r\n"}, {"id:4"}},
      {"blank lines", {"\n  \n" + Ping(5) + "\n\n"}, {"id:5"}},
      {"notification", {R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n" + Ping(6) + "\n"}, {"id:6"}},
      {"a response to nothing", {R"({"jsonrpc":"2.0","id":7,"result":{}})" "\n"}, {}},
      {"an error response to nothing", {R"({"jsonrpc":"2.0","id":7,"error":{"code":1,"message":"x"}})" "\n"}, {}},
      {"an id without a method", {R"({"jsonrpc":"2.0","id":7})" "\n" + Ping(8) + "\n"}, {"error:-32600", "id:8"}},
      {"not JSON", {"hello\n" + Ping(8) + "\n"}, {"error:-32700", "id:8"}},
      {"cut JSON", {R"({"jsonrpc":"2.0","id":1)" "\n"}, {"error:-32700"}},
      {"a batch", {"[" + Ping(1) + "]\n"}, {"error:-32600"}},
      {"not JSON-RPC 2.0", {R"({"jsonrpc":"1.0","id":9,"method":"ping"})" "\n"}, {"error:-32600"}},
      {"an id that is no id", {R"({"jsonrpc":"2.0","id":true,"method":"ping"})" "\n"}, {"error:-32600"}},
      {"unknown method", {R"({"jsonrpc":"2.0","id":10,"method":"resources/list"})" "\n"}, {"error:-32601"}},
      {"params not an object", {R"({"jsonrpc":"2.0","id":11,"method":"tools/list","params":[1]})" "\n"}, {"error:-32602"}},
      {"unknown tool", {R"({"jsonrpc":"2.0","id":12,"method":"tools/call","params":{"name":"book"}})" "\n"}, {"error:-32602"}},
      {"a very long line in pieces",
       {long_line.substr(0, 1000), long_line.substr(1000), "\n" + Ping(13) + "\n"},
       {"error:-32600", "id:13"},
       "skipped"},
      {"a very long line at once", {long_line + "\n" + Ping(14) + "\n"}, {"error:-32600", "id:14"}, "skipped"},
      // Refused before a parse that would recurse once a level; the server goes on.
      {"params nested 100,000 deep", {deep_params + "\n" + Ping(17) + "\n"}, {"error:-32600", "id:17"}},
      {"an id nested 100,000 deep", {deep_id + "\n" + Ping(18) + "\n"}, {"error:-32600", "id:18"}},
      {"nesting up to the limit", {params_at_the_limit + "\n"}, {"id:2"}},
      {"brackets inside a string", {brackets_in_a_string + "\n"}, {"id:3"}},
      {"end of input inside a message", {Ping(15) + "\n" + R"({"jsonrpc":"2.0","id":16,"meth)"}, {"id:15"},
       "ended inside a message"},
  };
  for (const FramingCase& c : cases) {
    std::ostringstream log;
    McpServer server(Settings(), log);
    std::vector<std::string> replies;
    for (const std::string& piece : c.reads) {
      for (std::string& reply : server.Feed(piece)) replies.push_back(std::move(reply));
    }
    // End comes after the last piece, because only then is an unfinished line known to be cut off.
    // It is reported in the log and gets no reply, as with id 16.
    server.End();
    std::vector<std::string> seen;
    for (const std::string& reply : replies) {
      // A reply with a line break inside would reach the client as two messages.
      EXPECT_EQ(reply.find('\n'), std::string::npos) << c.name;
      const auto message = nlohmann::json::parse(reply);
      EXPECT_EQ(message["jsonrpc"], "2.0") << c.name;
      // For an error only the code is compared, since a request that could not be read has no id
      // to give back.
      seen.push_back(message.contains("error") ? "error:" + message["error"]["code"].dump()
                                               : "id:" + message["id"].dump());
    }
    EXPECT_EQ(seen, c.replies) << c.name;
    EXPECT_NE(log.str().find(c.log), std::string::npos) << c.name << ": " << log.str();
  }
}

TEST(McpServerTest, NegotiatesTheProtocolVersion) {
  // A version the server knows is answered with itself; for one it does not know, such as
  // 2099-01-01, it offers 2025-06-18 and leaves the choice to the client.
  const std::pair<const char*, const char*> cases[] = {
      {"2025-06-18", "2025-06-18"}, {"2025-03-26", "2025-03-26"}, {"2024-11-05", "2024-11-05"},
      {"2099-01-01", "2025-06-18"}, {"", "2025-06-18"}};
  for (const auto& [asked, answered] : cases) {
    std::ostringstream log;
    McpServer server(Settings(), log);
    const nlohmann::json request = {{"jsonrpc", "2.0"},
                                    {"id", 1},
                                    {"method", "initialize"},
                                    {"params", {{"protocolVersion", asked}, {"capabilities", nlohmann::json::object()},
                                                {"clientInfo", {{"name", "t"}, {"version", "1"}}}}}};
    const auto reply = nlohmann::json::parse(*server.Handle(request.dump()));
    EXPECT_EQ(reply["result"]["protocolVersion"], answered) << asked;
    EXPECT_TRUE(reply["result"]["capabilities"].contains("tools"));
  }
}

// What a hostile service sends stays inside its JSON strings: every reply is one line, with no
// control character raw, and the text comes back whole.
TEST(McpServerTest, AServicesTextCannotBreakTheFraming) {
  // The literal is split after \x07 and \x9B because a hex escape swallows every hex digit that
  // follows, and b and f are such digits. C2 9B is the UTF-8 form of U+009B, a control character
  // outside ASCII. The tail tries to close a JSON string and begin a second message.
  const std::string hostile = "a\x1B[2J\x1B]2 title\x07" "b\tc\nd\re\x01\x7F\xC2\x9B" "f\"}\n{\"jsonrpc\"";
  // The same text goes into the caption, the train cell and a later cell, so both the structured
  // content and the short table have to cope with it.
  std::string page = "<html><script>\nparent.document.getElementById(\"gridbox_caption\").innerHTML='" + hostile +
                     "';\n      parent.mygrid.clearAll();\nparent.mygrid.addRow(\"1,K1(" + hostile +
                     "),北京,上海,08:00,10:00,02:00," + hostile + ",s1,s2,s3,s4,s5,s6,s7,K1\");\n</script>";
  page.insert(page.find("<script>"), std::string(700, ' '));
  test::ScriptedServer service;
  service.Enqueue({test::MakeReply(page)});
  std::ostringstream log;
  McpServer server(Settings({"--service=" + service.BaseUrl()}), log);
  const auto replies = server.Feed(
      R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"tickets","arguments":{"date":"2031-05-02","from":"北京","to":"上海"}}})"
      "\n");
  ASSERT_EQ(replies.size(), 1u);
  for (std::size_t i = 0; i < replies[0].size(); ++i) {
    const auto byte = static_cast<unsigned char>(replies[0][i]);
    // Covers the ASCII controls, DEL, and U+0080 to U+009F, which UTF-8 writes as C2 followed by a
    // byte below A0. Reading one past the last byte is defined for std::string and gives a zero.
    EXPECT_FALSE(byte < 0x20 || byte == 0x7F || (byte == 0xC2 && static_cast<unsigned char>(replies[0][i + 1]) < 0xA0))
        << "at " << i;
  }
  const auto reply = nlohmann::json::parse(replies[0]);
  EXPECT_EQ(reply["result"]["isError"], false) << replies[0];
  // Parsing undoes the JSON escapes, so finding the quote and the line break here shows that the
  // structured text was escaped and not altered.
  EXPECT_NE(reply["result"]["structuredContent"]["caption"].get<std::string>().find("\"}\n{\"jsonrpc\""),
            std::string::npos)
      << replies[0];
  // The short table for a reader: the caption's line and the train's, nothing forged between.
  const std::string text = reply["result"]["content"][0]["text"];
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
  // In the readable table the escape character is replaced by U+FFFD, whose UTF-8 form is EF BF
  // BD, and the printable rest of the sequence stays.
  EXPECT_TRUE(text.starts_with("a\xEF\xBF\xBD[2J")) << text;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // The line feed is allowed here, unlike in the raw reply, because it separates the table's
    // rows.
    EXPECT_FALSE((byte < 0x20 && byte != '\n') || byte == 0x7F ||
                 (byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0))
        << "at " << i << ": " << text;
  }
}

// An argument the command cannot take is the tool's error, naming the argument; nothing is asked.
TEST(McpServerTest, AnArgumentItCannotTakeIsNamed) {
  const std::string limit_message = "argument limit is a whole number from 1 to 999999999";
  // The first two limits are the largest unsigned and signed 64-bit values, where a narrowing
  // conversion before the range check could wrap into something acceptable. 1000000000 is one
  // above the highest limit allowed.
  const std::pair<const char*, std::string> cases[] = {
      {R"("limit":18446744073709551615)", limit_message},
      {R"("limit":9223372036854775807)", limit_message},
      {R"("limit":1000000000)", limit_message},
      {R"("limit":0)", limit_message},
      {R"("limit":-1)", limit_message},
      {R"("limit":-9223372036854775808)", limit_message},
      {R"("limit":2.5)", limit_message},
      {R"("seat_classes":[])", "argument seat_classes names at least one class; leave it out for every class"},
  };
  for (const auto& [argument, message] : cases) {
    std::ostringstream log;
    // A query to this address would end in an error with another text, so the exact message below
    // shows that the arguments are checked before any connection.
    McpServer server(Settings({"--service=http://127.0.0.1:1"}), log);
    const std::string request =
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"tickets","arguments":{"date":"2031-05-02","from":"北京","to":"上海",)" +
        std::string(argument) + "}}}";
    const auto reply = nlohmann::json::parse(*server.Handle(request));
    // The failure comes as a tool result with isError set, not as a JSON-RPC error, so the caller
    // gets the message as the tool's output.
    EXPECT_EQ(reply["result"]["isError"], true) << argument;
    EXPECT_EQ(reply["result"]["content"][0]["text"], message) << argument;
  }
}

// The server reads a descriptor until it ends and writes a line a reply.
TEST(McpServerTest, ServesAPipeUntilItEnds) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const std::string input = Ping(1) + "\n" + R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"current_date"}})" "\n";
  // The whole input is written before anyone reads. It is small enough for the pipe's buffer, so
  // the write does not block and no second thread is needed.
  ASSERT_EQ(write(pipe_ends[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  // Closing the write end is what gives the server its end of input; left open, RunMcpServer would
  // wait for more.
  close(pipe_ends[1]);
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(RunMcpServer(pipe_ends[0], out, err, Settings()), 0);
  close(pipe_ends[0]);
  std::istringstream lines(out.str());
  std::string line;
  std::vector<nlohmann::json> replies;
  while (std::getline(lines, line)) replies.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0]["result"], nlohmann::json::object());
  EXPECT_EQ(replies[1]["result"]["structuredContent"]["today"], "2031-05-01");
  // The last day counts today as the first of 15: 1 May plus 14 days is 15 May.
  EXPECT_EQ(replies[1]["result"]["structuredContent"]["last_day"], "2031-05-15");
  // Input that ends after a complete line is a normal end, so nothing is logged.
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace morvane::cli
