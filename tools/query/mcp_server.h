#pragma once

// "morvane-query mcp": the queries as tools of a Model Context Protocol server, JSON-RPC 2.0 over
// standard input and output, one message a line. The tools themselves are in mcp_tools.*: they
// call the core's queries and stream their result into the reply line.
//
// Requests are handled as they arrive: the reader answers everything but tools/call at once, and
// tool calls run on a few worker threads, each reply written as soon as it is ready. A client's
// notifications/cancelled ends the call it names.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "queries/query_dates.h"

namespace morvane::cli {

inline constexpr std::string_view kMcpProtocolVersion = "2025-06-18";
// A line longer than this is answered with an error and skipped, never kept whole.
inline constexpr std::size_t kMaxMcpMessageBytes = 4 << 20;

struct McpServerSettings {
  std::vector<std::string> service_options;  // --service, --timetable-service, --timeout as given
  std::function<CivilDate()> today;          // read at every call: a server may run past midnight
  std::filesystem::path directory;           // where services.ini is read
};

// How many tool calls run at once, and how many more may wait for a worker; a call beyond both
// is answered at once with a "server busy" error.
struct McpCallLimits {
  std::size_t workers = 4;
  std::size_t waiting = 64;
};

// Cuts input into lines as it arrives, in pieces of any size.
class McpLineReader final {
 public:
  struct Line {
    std::string text;
    bool too_long = false;  // the line was over kMaxMcpMessageBytes; text is empty
  };

  // The lines completed by bytes.
  std::vector<Line> Feed(std::string_view bytes);
  // What is left when the input ends: a line without its end, if any was begun.
  std::optional<std::string> End();

 private:
  std::string pending_;
  bool skipping_ = false;  // inside an over-long line, until its end
};

// Where the replies go. The server writes one line at a time under its own lock: the line's
// pieces through Write, then EndLine.
class McpReplyOutput {
 public:
  virtual ~McpReplyOutput() = default;
  virtual void Write(std::string_view piece) = 0;
  // Ends the line and sends it on; false when the output cannot be written.
  virtual bool EndLine() = 0;
};

class McpServer final {
 public:
  McpServer(McpServerSettings settings, McpReplyOutput& out, std::ostream& log, McpCallLimits limits = {});
  // Cancels the calls still in flight and waits for the workers.
  ~McpServer();
  McpServer(const McpServer&) = delete;
  McpServer& operator=(const McpServer&) = delete;

  // Handles the messages that bytes complete: answers at once, or hands a tool call to a worker.
  // For one thread, the reader. An answer waits for nothing but a line being written.
  void Feed(std::string_view bytes);
  // The end of the input: a message cut short is reported on the log, not answered. The calls
  // in flight go on.
  void End();
  // Waits until every call in flight has answered (or been cancelled) and the workers have ended.
  void Finish();
  // Whether a reply could not be written; nothing more is written then.
  bool OutputFailed() const;

 private:
  struct Call;

  void Handle(std::string_view message);
  // Writes one whole line, unless the output has failed.
  void WriteLine(std::string_view line);
  // Marks the output failed and cancels every call: their replies can go nowhere. Under output_mutex_.
  void OutputFailedNow();
  void Cancel(const std::string& key);
  // Cancels every call whose reply has not begun. Under mutex_.
  void CancelAll();
  void Work();
  void Run(Call& call);
  // Takes the output for call's reply, unless the call was cancelled or the output failed.
  bool BeginReply(Call& call, std::unique_lock<std::mutex>& output);
  void Log(std::string_view line);

  McpServerSettings settings_;
  McpReplyOutput& out_;
  std::ostream& log_;
  McpCallLimits limits_;
  McpLineReader reader_;

  std::mutex log_mutex_;
  // Held while a line is written; taken before mutex_ when both are held.
  std::mutex output_mutex_;
  std::atomic<bool> output_failed_{false};

  std::mutex mutex_;  // the calls: never held while a line is written
  std::condition_variable work_cv_;
  // Calls whose reply has not begun, by the id's JSON text.
  std::map<std::string, std::shared_ptr<Call>> calls_;
  std::deque<std::shared_ptr<Call>> queue_;  // waiting for a worker
  std::size_t running_ = 0;                  // calls a worker has taken
  bool closing_ = false;                     // workers end once the queue is empty
  std::vector<std::thread> workers_;
};

// Serves the input descriptor until it ends and the calls in flight have answered; replies go
// to out, logs to err. Returns the exit status: 0 at the end of the input, 1 as soon as the
// output cannot be written (out is left failed; the calls in flight are cancelled).
int RunMcpServer(int input, std::ostream& out, std::ostream& err, McpServerSettings settings,
                 McpCallLimits limits = {});

}  // namespace morvane::cli
