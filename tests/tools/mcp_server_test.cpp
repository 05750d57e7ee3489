#include "query/mcp_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <future>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/mcp_reply_lines.h"
#include "support/scripted_server.h"
#include "support/ticket_pages.h"

extern char** environ;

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

// The client's notification that it no longer wants the request with this id (JSON text).
std::string Cancel(std::string_view id) {
  return R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":)" + std::string(id) +
         R"(,"reason":"the user stopped it"}})";
}

// A tools/call line; id is JSON text.
std::string ToolCall(std::string_view id, std::string_view name, const nlohmann::json& arguments = nlohmann::json::object()) {
  return R"({"jsonrpc":"2.0","id":)" + std::string(id) + R"(,"method":"tools/call","params":)" +
         nlohmann::json{{"name", name}, {"arguments", arguments}}.dump() + "}\n";
}

std::string TicketsCall(std::string_view id) {
  return ToolCall(id, "tickets", {{"date", "2031-05-02"}, {"from", "北京"}, {"to", "上海"}});
}

// A ticket answer that the service holds until the test lets it go.
test::ScriptedReply HeldTicketAnswer() {
  test::ScriptedReply reply{test::MakeReply(test::TicketPage({test::TrainRow("G1", "--,--,无,5,--,--,有,--,无")}))};
  reply.held = true;
  return reply;
}

// The replies by their id's JSON text, in the order written.
std::multimap<std::string, nlohmann::json> ById(const std::vector<std::string>& lines) {
  std::multimap<std::string, nlohmann::json> replies;
  for (const std::string& line : lines) {
    const auto reply = nlohmann::json::parse(line);
    replies.emplace(reply["id"].dump(), reply);
  }
  return replies;
}

// Whether a reply with this id (JSON text) has been written.
auto HasReply(std::string id) {
  return [id = std::move(id)](const std::vector<std::string>& lines) { return ById(lines).contains(id); };
}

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
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  const std::string deep_params = R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"a":)" + nested(100'000) + "}}";
  const std::string deep_id = R"({"jsonrpc":"2.0","id":)" + nested(100'000) + R"(,"method":"ping"})";
  const std::string params_at_the_limit = R"({"jsonrpc":"2.0","id":2,"method":"ping","params":{"a":)" + nested(62) + "}}";
  const std::string brackets_in_a_string =
      R"({"jsonrpc":"2.0","id":3,"method":"ping","params":{"a":")" + std::string(1000, '[') + R"(\""}})";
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
      {"a cancel of a request never made", {Cancel("99") + "\n" + Cancel(R"("x")") + "\n" + Ping(19) + "\n"}, {"id:19"}},
      {"a cancel that names no request",
       {R"({"jsonrpc":"2.0","method":"notifications/cancelled"})" "\n" + Cancel("[1]") + "\n" + Ping(20) + "\n"},
       {"id:20"}},
      {"a cancel of a request that was answered", {Ping(21) + "\n" + Cancel("21") + "\n" + Ping(22) + "\n"},
       {"id:21", "id:22"}},
  };
  for (const FramingCase& c : cases) {
    std::ostringstream log;
    test::McpReplyLines replies;
    {
      McpServer server(Settings(), replies, log);
      for (const std::string& piece : c.reads) server.Feed(piece);
      server.End();
      server.Finish();
    }
    std::vector<std::string> seen;
    for (const std::string& reply : replies.Lines()) {
      EXPECT_EQ(reply.find('\n'), std::string::npos) << c.name;
      const auto message = nlohmann::json::parse(reply);
      EXPECT_EQ(message["jsonrpc"], "2.0") << c.name;
      seen.push_back(message.contains("error") ? "error:" + message["error"]["code"].dump()
                                               : "id:" + message["id"].dump());
    }
    EXPECT_EQ(seen, c.replies) << c.name;
    EXPECT_NE(log.str().find(c.log), std::string::npos) << c.name << ": " << log.str();
  }
}

TEST(McpServerTest, NegotiatesTheProtocolVersion) {
  const std::pair<const char*, const char*> cases[] = {
      {"2025-06-18", "2025-06-18"}, {"2025-03-26", "2025-03-26"}, {"2024-11-05", "2024-11-05"},
      {"2099-01-01", "2025-06-18"}, {"", "2025-06-18"}};
  for (const auto& [asked, answered] : cases) {
    std::ostringstream log;
    const nlohmann::json request = {{"jsonrpc", "2.0"},
                                    {"id", 1},
                                    {"method", "initialize"},
                                    {"params", {{"protocolVersion", asked}, {"capabilities", nlohmann::json::object()},
                                                {"clientInfo", {{"name", "t"}, {"version", "1"}}}}}};
    const auto replies = test::McpRepliesTo(Settings(), request.dump() + "\n", log);
    ASSERT_EQ(replies.size(), 1u);
    const auto reply = nlohmann::json::parse(replies[0]);
    EXPECT_EQ(reply["result"]["protocolVersion"], answered) << asked;
    EXPECT_TRUE(reply["result"]["capabilities"].contains("tools"));
  }
}

// What a hostile service sends stays inside its JSON strings: every reply is one line, with no
// control character raw, and the text comes back whole.
TEST(McpServerTest, AServicesTextCannotBreakTheFraming) {
  const std::string hostile = "a\x1B[2J\x1B]2 title\x07" "b\tc\nd\re\x01\x7F\xC2\x9B" "f\"}\n{\"jsonrpc\"";
  std::string page = "<html><script>\nparent.document.getElementById(\"gridbox_caption\").innerHTML='" + hostile +
                     "';\n      parent.mygrid.clearAll();\nparent.mygrid.addRow(\"1,K1(" + hostile +
                     "),北京,上海,08:00,10:00,02:00," + hostile + ",s1,s2,s3,s4,s5,s6,s7,K1\");\n</script>";
  page.insert(page.find("<script>"), std::string(700, ' '));
  test::ScriptedServer service;
  service.Enqueue({test::MakeReply(page)});
  std::ostringstream log;
  const auto replies = test::McpRepliesTo(Settings({"--service=" + service.BaseUrl()}), TicketsCall("1"), log);
  ASSERT_EQ(replies.size(), 1u);
  for (std::size_t i = 0; i < replies[0].size(); ++i) {
    const auto byte = static_cast<unsigned char>(replies[0][i]);
    EXPECT_FALSE(byte < 0x20 || byte == 0x7F || (byte == 0xC2 && static_cast<unsigned char>(replies[0][i + 1]) < 0xA0))
        << "at " << i;
  }
  const auto reply = nlohmann::json::parse(replies[0]);
  EXPECT_EQ(reply["result"]["isError"], false) << replies[0];
  EXPECT_NE(reply["result"]["structuredContent"]["caption"].get<std::string>().find("\"}\n{\"jsonrpc\""),
            std::string::npos)
      << replies[0];
  // The short table for a reader: the caption's line and the train's, nothing forged between.
  const std::string text = reply["result"]["content"][0]["text"];
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
  EXPECT_TRUE(text.starts_with("a\xEF\xBF\xBD[2J")) << text;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    EXPECT_FALSE((byte < 0x20 && byte != '\n') || byte == 0x7F ||
                 (byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0))
        << "at " << i << ": " << text;
  }
}

// An argument the command cannot take is the tool's error, naming the argument; nothing is asked.
TEST(McpServerTest, AnArgumentItCannotTakeIsNamed) {
  const std::string limit_message = "argument limit is a whole number from 1 to 999999999";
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
    const std::string request =
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"tickets","arguments":{"date":"2031-05-02","from":"北京","to":"上海",)" +
        std::string(argument) + "}}}\n";
    const auto replies = test::McpRepliesTo(Settings({"--service=http://127.0.0.1:1"}), request, log);
    ASSERT_EQ(replies.size(), 1u) << argument;
    const auto reply = nlohmann::json::parse(replies[0]);
    EXPECT_EQ(reply["result"]["isError"], true) << argument;
    EXPECT_EQ(reply["result"]["content"][0]["text"], message) << argument;
  }
}

// A server whose ticket service holds each answer until the test lets it go.
class McpHeldServiceTest : public ::testing::Test {
 protected:
  void Start(McpCallLimits limits = {}) {
    server_.emplace(Settings({"--service=" + service_.BaseUrl()}), replies_, log_, limits);
  }

  // A tickets call that a worker has taken and whose post now waits at the service.
  void CallHeld(std::string_view id) {
    service_.Enqueue(HeldTicketAnswer());
    const int waiting = service_.Waiting();
    server_->Feed(TicketsCall(id));
    ASSERT_TRUE(service_.AwaitWaiting(waiting + 1));
  }

  void EndAndFinish() {
    server_->End();
    server_->Finish();
  }

  std::multimap<std::string, nlohmann::json> Replies() const { return ById(replies_.Lines()); }

  // Whether exactly one reply has this id and it is a tool result without isError.
  ::testing::AssertionResult AnsweredOnce(const std::string& id) const {
    const auto replies = Replies();
    if (replies.count(id) != 1) return ::testing::AssertionFailure() << replies.count(id) << " replies for id " << id;
    const nlohmann::json& reply = replies.find(id)->second;
    if (reply["result"]["isError"] != false) return ::testing::AssertionFailure() << reply;
    return ::testing::AssertionSuccess();
  }

  test::ScriptedServer service_;
  std::ostringstream log_;
  test::McpReplyLines replies_;
  std::optional<McpServer> server_;  // ends before the service
};

// The reader answers at once what needs no tool, whatever call came before it in the same read.
TEST_F(McpHeldServiceTest, AnswersWhileAToolCallWaitsForItsService) {
  Start();
  service_.Enqueue(HeldTicketAnswer());
  server_->Feed(TicketsCall("1") +
                R"({"jsonrpc":"2.0","id":2,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})" "\n" +
                Ping(3) + "\n" + R"({"jsonrpc":"2.0","id":4,"method":"tools/list"})" "\n");
  ASSERT_TRUE(replies_.Await([](const auto& lines) { return lines.size() == 3; }))
      << ::testing::PrintToString(replies_.Lines());
  std::vector<std::string> ids;
  for (const std::string& line : replies_.Lines()) ids.push_back(nlohmann::json::parse(line)["id"].dump());
  EXPECT_EQ(ids, (std::vector<std::string>{"2", "3", "4"}));
  service_.Release();
  EndAndFinish();
  EXPECT_EQ(replies_.Lines().size(), 4u);
  EXPECT_TRUE(AnsweredOnce("1"));
}

// Up to four calls run at once; the rest wait for a worker, and every call is answered once.
TEST_F(McpHeldServiceTest, ParallelCallsAllAnswerOnce) {
  Start();
  for (int i = 0; i < 4; ++i) service_.Enqueue(HeldTicketAnswer());
  std::string input;
  for (int id = 1; id <= 4; ++id) input += TicketsCall(std::to_string(id));
  for (int id = 5; id <= 12; ++id) {
    input += id % 2 == 0 ? ToolCall(std::to_string(id), "stations", {{"text", "北京"}})
                         : ToolCall(std::to_string(id), "current_date");
  }
  server_->Feed(input);
  ASSERT_TRUE(service_.AwaitWaiting(4));
  for (int i = 0; i < 4; ++i) service_.Release();
  EndAndFinish();
  EXPECT_EQ(Replies().size(), 12u);
  for (int id = 1; id <= 12; ++id) EXPECT_TRUE(AnsweredOnce(std::to_string(id)));
}

// A cancelled call's post gives up at once, and nothing is answered for it; its id is free again.
TEST_F(McpHeldServiceTest, ACancelledCallEndsItsPostAndIsNotAnswered) {
  Start();
  CallHeld("7");  // never released: only the cancel ends the post
  server_->Feed(Cancel("7") + "\n");
  EXPECT_TRUE(service_.AwaitAbandoned(1));
  server_->Feed(Ping(7) + "\n");
  EndAndFinish();
  const auto lines = replies_.Lines();
  ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
  EXPECT_EQ(nlohmann::json::parse(lines[0])["result"], nlohmann::json::object()) << lines[0];
  EXPECT_EQ(log_.str(), "");
}

// A call cancelled while it waits for a worker never runs; the others are answered.
TEST_F(McpHeldServiceTest, ACallCancelledInTheQueueNeverRuns) {
  Start({.workers = 1});
  CallHeld("1");
  server_->Feed(TicketsCall("2") + ToolCall("3", "current_date") + Cancel("2") + "\n");
  service_.Release();
  EndAndFinish();
  EXPECT_TRUE(AnsweredOnce("1"));
  EXPECT_EQ(Replies().count("2"), 0u);
  EXPECT_TRUE(AnsweredOnce("3"));
  EXPECT_EQ(service_.Requests().size(), 1u);
}

// An id still in flight cannot name another request; 1 and "1" are different ids.
TEST_F(McpHeldServiceTest, AnIdInFlightIsInUse) {
  Start();
  CallHeld("1");
  server_->Feed(Ping(1) + "\n" + ToolCall("1", "current_date") + R"({"jsonrpc":"2.0","id":"1","method":"ping"})" "\n");
  ASSERT_TRUE(replies_.Await([](const auto& lines) { return lines.size() == 3; }));
  service_.Release();
  EndAndFinish();
  const auto lines = replies_.Lines();
  ASSERT_EQ(lines.size(), 4u) << ::testing::PrintToString(lines);
  for (int i = 0; i < 2; ++i) {
    const auto refused = nlohmann::json::parse(lines[i]);
    EXPECT_EQ(refused["id"], 1);
    EXPECT_EQ(refused["error"]["code"], -32600);
    EXPECT_EQ(refused["error"]["message"], "invalid request: id 1 is in use by a request in flight");
  }
  EXPECT_EQ(nlohmann::json::parse(lines[2])["id"], "1");
  const auto call = nlohmann::json::parse(lines[3]);
  EXPECT_EQ(call["id"], 1);
  EXPECT_EQ(call["result"]["isError"], false) << lines[3];
}

// Beyond the workers and the queue a call is refused at once; the server goes on.
TEST_F(McpHeldServiceTest, ACallBeyondTheQueueIsRefused) {
  Start({.workers = 1, .waiting = 1});
  CallHeld("1");
  server_->Feed(ToolCall("2", "current_date") + ToolCall("3", "current_date") + Ping(4) + "\n");
  ASSERT_TRUE(replies_.Await(HasReply("4")));
  const auto refused = Replies();
  ASSERT_EQ(refused.count("3"), 1u);
  EXPECT_EQ(refused.find("3")->second["error"]["code"], -32000);
  EXPECT_EQ(refused.find("3")->second["error"]["message"],
            "server busy: 1 tool calls run and 1 wait; call again once one has answered");
  service_.Release();
  EndAndFinish();
  EXPECT_EQ(Replies().size(), 4u);
  EXPECT_TRUE(AnsweredOnce("1"));
  EXPECT_TRUE(AnsweredOnce("2"));
}

// The end of the input lets the calls in flight finish and be answered.
TEST_F(McpHeldServiceTest, TheEndOfTheInputWaitsForTheCallsInFlight) {
  Start({.workers = 1});
  CallHeld("1");
  server_->Feed(ToolCall("2", "current_date"));
  server_->End();
  service_.Release();
  server_->Finish();
  EXPECT_EQ(Replies().size(), 2u);
  EXPECT_TRUE(AnsweredOnce("1"));
  EXPECT_TRUE(AnsweredOnce("2"));
}

// Once a reply cannot be written nothing more is, and the calls in flight give up.
TEST_F(McpHeldServiceTest, AFailedOutputCancelsTheCallsInFlight) {
  Start();
  CallHeld("1");
  replies_.Break();
  server_->Feed(Ping(2) + "\n");
  EXPECT_TRUE(server_->OutputFailed());
  EXPECT_TRUE(service_.AwaitAbandoned(1));
  server_->Feed(Ping(3) + "\n");
  EndAndFinish();
  EXPECT_EQ(replies_.Lines(), std::vector<std::string>{});
}

// A cancel that comes after the answer changes nothing.
TEST(McpServerTest, ACancelAfterTheAnswerIsIgnored) {
  std::ostringstream log;
  test::McpReplyLines replies;
  McpServer server(Settings(), replies, log);
  server.Feed(ToolCall("1", "current_date"));
  ASSERT_TRUE(replies.Await(HasReply("1")));
  server.Feed(Cancel("1") + "\n" + ToolCall("1", "current_date"));
  server.End();
  server.Finish();
  const auto replies_by_id = ById(replies.Lines());
  ASSERT_EQ(replies_by_id.count("1"), 2u);
  for (const auto& [id, reply] : replies_by_id) EXPECT_EQ(reply["result"]["isError"], false) << reply;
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

// A call held by its service when the output fails does not keep the server: it ends with 1.
TEST(McpServerTest, ServingEndsWhenTheOutputFails) {
  test::ScriptedServer service;
  service.Enqueue(HeldTicketAnswer());  // never released
  int pipe_ends[2];
  ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
  std::ostringstream out;
  out.setstate(std::ios::badbit);
  std::ostringstream err;
  auto served = std::async(std::launch::async, [&] {
    return RunMcpServer(pipe_ends[0], out, err, Settings({"--service=" + service.BaseUrl()}));
  });
  const std::string call = TicketsCall("1");
  ASSERT_EQ(write(pipe_ends[1], call.data(), call.size()), static_cast<ssize_t>(call.size()));
  ASSERT_TRUE(service.AwaitWaiting(1));
  const std::string ping = Ping(2) + "\n";
  ASSERT_EQ(write(pipe_ends[1], ping.data(), ping.size()), static_cast<ssize_t>(ping.size()));
  // The input stays open: the failed reply alone ends the server.
  ASSERT_EQ(served.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(served.get(), 1);
  EXPECT_EQ(service.Abandoned(), 1);
  close(pipe_ends[0]);
  close(pipe_ends[1]);
}

// The program itself, its standard output a pipe nobody reads: the failed write is reported and
// the exit status is 1, not a death by SIGPIPE.
TEST(McpServerTest, TheProgramReportsAClosedOutput) {
  int in[2];
  int out[2];
  int err[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
  close(out[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::string program = MORVANE_QUERY_BINARY;
  std::string command = "mcp";
  char* argv[] = {program.data(), command.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  const std::string ping = Ping(1) + "\n";
  EXPECT_EQ(write(in[1], ping.data(), ping.size()), static_cast<ssize_t>(ping.size()));
  close(in[1]);
  std::string messages;
  char chunk[4096];
  for (ssize_t got; (got = read(err[0], chunk, sizeof chunk)) > 0;) messages.append(chunk, static_cast<std::size_t>(got));
  close(err[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(messages.find("morvane-query: the output could not be written"), std::string::npos) << messages;
}

}  // namespace
}  // namespace morvane::cli
