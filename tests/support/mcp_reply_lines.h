#pragma once

// The replies of an McpServer, a line each, for tests to read and to wait on.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "query/mcp_server.h"

namespace morvane::test {

class McpReplyLines final : public cli::McpReplyOutput {
 public:
  void Write(std::string_view piece) override {
    std::lock_guard lock(mutex_);
    line_.append(piece);
  }

  bool EndLine() override {
    {
      std::lock_guard lock(mutex_);
      if (broken_) return false;
      lines_.push_back(std::move(line_));
      line_.clear();
    }
    changed_.notify_all();
    return true;
  }

  // From now on every line fails, as on a client that has gone.
  void Break() {
    std::lock_guard lock(mutex_);
    broken_ = true;
  }

  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

  // Waits until the lines written so far satisfy done; false when limit passes first.
  bool Await(const std::function<bool(const std::vector<std::string>&)>& done,
             std::chrono::milliseconds limit = std::chrono::seconds(30)) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return done(lines_); });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::string line_;
  std::vector<std::string> lines_;
  bool broken_ = false;
};

// The replies to input given at once, after every call has answered.
inline std::vector<std::string> McpRepliesTo(cli::McpServerSettings settings, std::string_view input,
                                             std::ostream& log) {
  McpReplyLines replies;
  {
    cli::McpServer server(std::move(settings), replies, log);
    server.Feed(input);
    server.End();
    server.Finish();
  }
  return replies.Lines();
}

// The one reply of a server to request (a message without its line end), once the server has
// answered it and ended.
inline std::string OnlyReplyOf(cli::McpServerSettings settings, std::string_view request) {
  McpReplyLines replies;
  std::ostringstream log;
  {
    cli::McpServer server(std::move(settings), replies, log);
    server.Feed(std::string(request) + "\n");
    server.End();
    server.Finish();
  }
  const std::vector<std::string> lines = replies.Lines();
  return lines.size() == 1 ? lines.front() : std::string();
}

}  // namespace morvane::test
