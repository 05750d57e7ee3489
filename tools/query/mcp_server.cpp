#include "query/mcp_server.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "query/json_output.h"
#include "query/mcp_tools.h"
#include "query/table_output.h"

#ifndef MORVANE_VERSION
// Stands in when the build defines no version; initialize reports it.
#define MORVANE_VERSION "unknown"
#endif

namespace morvane::cli {

namespace {

using Json = JsonDocument;

constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
// Of the range JSON-RPC leaves to servers: every worker is taken and the queue is full.
constexpr int kServerBusy = -32000;

// Protocol versions this server speaks, newest first; an older client gets its own version back.
constexpr std::string_view kKnownProtocolVersions[] = {kMcpProtocolVersion, "2025-03-26", "2024-11-05"};

// JSON nested deeper than this is refused before it is parsed: no tool argument needs more than a
// few levels, and a parse or a copy of a deep document recurses once a level.
constexpr int kMostNesting = 64;

// id is the request's own, or null when the message was refused before a usable id was known.
Json ErrorReply(const Json& id, int code, std::string_view message) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

// Whether text, read as JSON, opens no more than limit arrays and objects inside each other. Strings
// are passed over with their escapes; the rest of the syntax is the parser's business.
bool NestingWithin(std::string_view text, int limit) {
  // Counts the open brackets: with limit 2, "[[1],[2]]" passes, since its depth never goes over 2,
  // and "[[[" fails at the third. Unbalanced text may pass and is then refused by the parser.
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        // Skips the escaped character, so that \" does not end the string and brackets behind it
        // are not counted.
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

// The id as the key of a request in flight: 1 and "1" are different ids.
std::string KeyOf(const Json& id) {
  std::string text;
  AppendJson(text, id);
  return text;
}

// Replies to a stream. A failed line also writes a byte to failure_signal, which wakes a reader
// waiting for input.
class StreamReplyOutput final : public McpReplyOutput {
 public:
  StreamReplyOutput(std::ostream& out, int failure_signal) : out_(out), failure_signal_(failure_signal) {}

  void Write(std::string_view piece) override {
    out_.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  }

  bool EndLine() override {
    out_.put('\n');
    out_.flush();
    if (out_) return true;
    const char byte = 0;
    [[maybe_unused]] const auto written = write(failure_signal_, &byte, 1);
    return false;
  }

 private:
  std::ostream& out_;
  int failure_signal_;
};

}  // namespace

struct McpServer::Call {
  std::string key;  // KeyOf(id)
  Json id;
  std::string name;
  Json arguments;
  Json progress_token;  // null unless the client asked for progress
  PostCancel cancel;
  bool cancelled = false;  // under mutex_
};

// Cuts a stream of bytes into lines. A chunk may hold several lines or a part of one; the part
// without a line end waits in pending_ for the next call. skipping_ is set while the rest of an
// overlong line is still to come.
std::vector<McpLineReader::Line> McpLineReader::Feed(std::string_view bytes) {
  std::vector<Line> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    if (skipping_) {
      // Bytes are dropped up to the line end. The line was reported when it crossed the limit, so
      // it is not reported again.
      if (end != std::string_view::npos) skipping_ = false;
    } else if (pending_.size() + piece.size() > kMaxMcpMessageBytes) {
      pending_.clear();
      // clear alone would keep the capacity, which may be megabytes by now.
      pending_.shrink_to_fit();
      lines.push_back({"", true});
      // If the line end is already in this piece, the next line is read normally; otherwise its
      // remainder has to be skipped.
      skipping_ = end == std::string_view::npos;
    } else {
      pending_.append(piece);
      if (end != std::string_view::npos) {
        // Takes off the "\r" of a line that ended in "\r\n".
        if (!pending_.empty() && pending_.back() == '\r') pending_.pop_back();
        lines.push_back({std::move(pending_), false});
        // A string that was moved from has no defined content, so it is emptied before the next
        // line.
        pending_.clear();
      }
    }
    // Has to come before remove_prefix: npos + 1 is 0, so nothing would be removed and the loop
    // would not end.
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

std::optional<std::string> McpLineReader::End() {
  // Blanks alone are not an unfinished message. After an overlong line pending_ is empty, so
  // nothing is reported twice.
  if (pending_.find_first_not_of(" \t\r") == std::string::npos) return std::nullopt;
  return std::exchange(pending_, std::string());
}

McpServer::McpServer(McpServerSettings settings, McpReplyOutput& out, std::ostream& log, McpCallLimits limits)
    : settings_(std::move(settings)), out_(out), log_(log), limits_(limits) {
  limits_.workers = std::max<std::size_t>(limits_.workers, 1);
  workers_.reserve(limits_.workers);
  try {
    for (std::size_t i = 0; i < limits_.workers; ++i) workers_.emplace_back([this] { Work(); });
  } catch (...) {
    Finish();  // a thread the system would not start: the ones started end before the failure goes on
    throw;
  }
}

McpServer::~McpServer() {
  {
    std::lock_guard lock(mutex_);
    CancelAll();
    closing_ = true;
  }
  work_cv_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void McpServer::Feed(std::string_view bytes) {
  for (McpLineReader::Line& line : reader_.Feed(bytes)) {
    if (OutputFailed()) return;
    if (line.too_long) {
      Log("morvane-query mcp: a message over " + std::to_string(kMaxMcpMessageBytes) +
          " bytes was skipped\n");
      std::string reply;
      AppendJson(reply, ErrorReply(nullptr, kInvalidRequest, "message too long: over 4 MiB"));
      WriteLine(reply);
      continue;
    }
    Handle(line.text);
  }
}

void McpServer::End() {
  if (const auto rest = reader_.End()) {
    Log("morvane-query mcp: the input ended inside a message of " + std::to_string(rest->size()) +
        " bytes; it is not answered\n");
  }
}

void McpServer::Finish() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  work_cv_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
}

bool McpServer::OutputFailed() const { return output_failed_.load(); }

void McpServer::Log(std::string_view line) {
  std::lock_guard lock(log_mutex_);
  log_ << line;
}

void McpServer::WriteLine(std::string_view line) {
  std::lock_guard output(output_mutex_);
  if (output_failed_) return;
  out_.Write(line);
  if (!out_.EndLine()) OutputFailedNow();
}

void McpServer::OutputFailedNow() {
  std::lock_guard lock(mutex_);
  output_failed_ = true;
  CancelAll();
}

void McpServer::CancelAll() {
  for (auto& [key, call] : calls_) {
    call->cancelled = true;
    call->cancel.Cancel();
  }
  calls_.clear();
  queue_.clear();
}

void McpServer::Cancel(const std::string& key) {
  std::lock_guard lock(mutex_);
  // A call whose reply is being written has left calls_: it is as good as finished.
  const auto found = calls_.find(key);
  if (found == calls_.end()) return;
  found->second->cancelled = true;
  found->second->cancel.Cancel();
  std::erase(queue_, found->second);
  calls_.erase(found);
}

void McpServer::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_cv_.wait(lock, [this] { return closing_ || !queue_.empty(); });
    if (queue_.empty()) return;
    const std::shared_ptr<Call> call = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    lock.unlock();
    Run(*call);
    lock.lock();
    --running_;  // the call has left calls_: its reply began, or it was cancelled
  }
}

bool McpServer::BeginReply(Call& call, std::unique_lock<std::mutex>& output) {
  output = std::unique_lock(output_mutex_);
  std::lock_guard lock(mutex_);
  if (call.cancelled || output_failed_) {
    output.unlock();
    return false;
  }
  // Its id is free once the reply is under way: the client may use it again as soon as it has read it.
  if (const auto found = calls_.find(call.key); found != calls_.end() && found->second.get() == &call)
    calls_.erase(found);
  return true;
}

void McpServer::Run(Call& call) {
  std::unique_lock<std::mutex> output;
  bool writing = false;  // the reply's head is out: the line is this call's until its end
  bool dropped = false;  // cancelled before its first piece: nothing of it is written
  const auto write = [&](std::string_view piece) {
    if (dropped) return;
    if (!writing) {
      if (!BeginReply(call, output)) {
        dropped = true;
        return;
      }
      std::string head = R"({"jsonrpc":"2.0","id":)";
      AppendJson(head, call.id);
      head += R"(,"result":)";
      out_.Write(head);
      writing = true;
    }
    out_.Write(piece);
  };
  std::optional<std::string> failure;
  try {
    McpToolCall tool_call{settings_, &call.cancel};
    if (!call.progress_token.is_null()) {
      tool_call.progress = [&](std::size_t done, std::size_t total, std::string_view message) {
        if (writing || dropped || call.cancel.IsCancelled()) return;
        Json params = {{"progressToken", call.progress_token}, {"progress", done}, {"total", total}};
        if (!message.empty()) params["message"] = std::string(message);
        std::string line;
        AppendJson(line, {{"jsonrpc", "2.0"}, {"method", "notifications/progress"}, {"params", std::move(params)}});
        WriteLine(line);
      };
    }
    CallMcpTool(call.name, call.arguments, tool_call, write);
  } catch (const PostCancelled&) {
    // Only this server cancels: the call was cancelled before its reply began.
    if (!writing) return;
    failure = "cancelled";
  } catch (const std::exception& caught) {
    failure = caught.what();
  } catch (...) {
    failure = "an unknown failure";
  }
  if (writing) {
    // The line ends whatever happened, so that the next reply stands on a line of its own.
    out_.Write("}");
    if (!out_.EndLine()) OutputFailedNow();
    output.unlock();
    if (failure)
      Log("morvane-query mcp: tool call " + call.key + " failed in its reply: " + TerminalSafe(*failure) +
          "\n");
    return;
  }
  if (dropped || !BeginReply(call, output)) return;
  if (!failure) failure = "the tool gave no result";
  Log("morvane-query mcp: tool call " + call.key + " (" + call.name + ") failed: " + TerminalSafe(*failure) +
      "\n");
  std::string reply;
  AppendJson(reply, ErrorReply(call.id, kInternalError, "internal error: " + *failure));
  out_.Write(reply);
  if (!out_.EndLine()) OutputFailedNow();
}

void McpServer::Handle(std::string_view message) {
  if (message.find_first_not_of(" \t\r") == std::string_view::npos) return;
  const auto reply = [this](const Json& value) {
    std::string text;
    AppendJson(text, value);
    WriteLine(text);
  };
  if (!NestingWithin(message, kMostNesting)) {
    return reply(
        ErrorReply(nullptr, kInvalidRequest,
                   "invalid request: nested deeper than " + std::to_string(kMostNesting) + " levels"));
  }
  Json request = Json::parse(message, nullptr, false);
  if (request.is_discarded())
    return reply(ErrorReply(nullptr, kParseError, "parse error: the line is not JSON"));
  if (!request.is_object()) {
    return reply(
        ErrorReply(nullptr, kInvalidRequest, "invalid request: a message is one JSON object (no batches)"));
  }
  const bool has_id = request.contains("id");
  const Json id = has_id ? request["id"] : Json(nullptr);
  if (has_id && !id.is_string() && !id.is_number_integer()) {
    return reply(ErrorReply(nullptr, kInvalidRequest, "invalid request: the id is a string or an integer"));
  }
  if (!request.contains("method")) {
    // A response (this server asks nothing) is passed over; anything else without a method is no request.
    if (request.contains("result") || request.contains("error") || !has_id) return;
    return reply(ErrorReply(id, kInvalidRequest, "invalid request: a request names its method"));
  }
  if (request.value("jsonrpc", Json()) != "2.0" || !request["method"].is_string()) {
    if (has_id) reply(ErrorReply(id, kInvalidRequest, "invalid request: not JSON-RPC 2.0"));
    return;
  }
  const std::string method = request["method"];
  const Json no_params = Json::object();
  const Json& params = request.contains("params") ? request["params"] : no_params;
  if (!has_id) {
    // Notifications: initialized, cancelled, and any other; none is answered.
    if (method == "notifications/cancelled" && params.is_object() && params.contains("requestId")) {
      const Json& named = params["requestId"];
      if (named.is_string() || named.is_number_integer()) Cancel(KeyOf(named));
    }
    return;
  }
  const std::string key = KeyOf(id);
  bool in_use = false;
  {
    std::lock_guard lock(mutex_);  // never held while writing: a writer takes it under output_mutex_
    in_use = calls_.contains(key);
  }
  if (in_use)
    return reply(
        ErrorReply(id, kInvalidRequest, "invalid request: id " + key + " is in use by a request in flight"));
  if (!params.is_object())
    return reply(ErrorReply(id, kInvalidParams, "invalid params: params is an object"));

  if (method == "initialize") {
    const Json asked = params.value("protocolVersion", Json());
    std::string_view version = kMcpProtocolVersion;
    for (const std::string_view known : kKnownProtocolVersions) {
      if (asked == known) version = known;
    }
    const Json result = {
        {"protocolVersion", version},
        {"capabilities", {{"tools", {{"listChanged", false}}}}},
        {"serverInfo", {{"name", "morvane"}, {"title", "Morvane"}, {"version", MORVANE_VERSION}}},
        {"instructions",
         "Remaining tickets, fares, stops and ticket sales agencies of the railway in mainland China. "
         "Call current_date for the days on sale and stations for exact station names first. "
         "中国铁路余票、票价、时刻和代售点查询。"}};
    return reply({{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
  }
  if (method == "ping") return reply({{"jsonrpc", "2.0"}, {"id", id}, {"result", Json::object()}});
  if (method == "tools/list") {
    return reply({{"jsonrpc", "2.0"}, {"id", id}, {"result", {{"tools", McpToolDescriptions()}}}});
  }
  if (method != "tools/call") return reply(ErrorReply(id, kMethodNotFound, "method not found: " + method));

  if (!params.contains("name") || !params["name"].is_string()) {
    return reply(ErrorReply(id, kInvalidParams, "invalid params: tools/call needs the tool's name"));
  }
  const std::string name = params["name"];
  if (!IsMcpTool(name)) return reply(ErrorReply(id, kInvalidParams, "unknown tool \"" + name + "\""));
  const bool has_arguments = params.contains("arguments");
  if (has_arguments && !params["arguments"].is_object()) {
    return reply(ErrorReply(id, kInvalidParams, "invalid params: arguments is an object"));
  }
  auto call = std::make_shared<Call>();
  call->key = key;
  call->id = id;
  call->name = name;
  call->arguments = has_arguments ? std::move(request["params"]["arguments"]) : Json::object();
  // The protocol's progress token is a string or an integer.
  if (const auto meta = params.find("_meta"); meta != params.end() && meta->is_object()) {
    if (const auto token = meta->find("progressToken");
        token != meta->end() && (token->is_string() || token->is_number_integer())) {
      call->progress_token = *token;
    }
  }
  bool busy = false;
  {
    std::lock_guard lock(mutex_);
    busy = queue_.size() + running_ >= limits_.workers + limits_.waiting;
    if (!busy) {
      calls_.emplace(key, call);
      queue_.push_back(std::move(call));
    }
  }
  if (busy) {
    return reply(ErrorReply(id, kServerBusy,
                            "server busy: " + std::to_string(limits_.workers) + " tool calls run and " +
                                std::to_string(limits_.waiting) + " wait; call again once one has answered"));
  }
  work_cv_.notify_one();
}

int RunMcpServer(int input, std::ostream& out, std::ostream& err, McpServerSettings settings,
                 McpCallLimits limits) {
  int failure_pipe[2];
  if (pipe2(failure_pipe, O_CLOEXEC) != 0) {
    err << "morvane-query mcp: " << std::strerror(errno) << '\n';
    return 1;
  }
  bool failed = false;
  {
    StreamReplyOutput replies(out, failure_pipe[1]);
    McpServer server(std::move(settings), replies, err, limits);
    std::string chunk(64 * 1024, '\0');
    // The output's failure ends the wait for input too: a worker may be the one that finds it.
    pollfd ready[2] = {{input, POLLIN, 0}, {failure_pipe[0], POLLIN, 0}};
    while (!server.OutputFailed()) {
      if (poll(ready, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (ready[1].revents != 0) break;
      if (ready[0].revents == 0) continue;
      const ssize_t got = read(input, chunk.data(), chunk.size());
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) break;
      server.Feed(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
    }
    if (!server.OutputFailed()) {
      server.End();
      server.Finish();
    }
    failed = server.OutputFailed();
  }
  close(failure_pipe[0]);
  close(failure_pipe[1]);
  // The client reports the failed output, as for every command.
  return failed ? 1 : 0;
}

}  // namespace morvane::cli
