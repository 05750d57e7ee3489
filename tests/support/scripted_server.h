#pragma once

// A loopback HTTP server for tests: it records the raw bytes of every request and answers each
// one with scripted raw bytes (status line, headers, body, early closes, long lines...).

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace morvane::test {

struct ScriptedReply {
  std::string bytes;                        // raw bytes written after the request has been read
  bool close_after = true;                  // close the connection after writing
  std::chrono::milliseconds hold_open{0};   // keep the connection open this long after writing
  bool held = false;                        // write nothing until Release() lets it go
  bool endless = false;                     // after bytes, keep writing filler until the peer goes
  bool reset = false;                       // end with a connection reset instead of a close
  std::chrono::milliseconds drip{0};        // with endless: one byte of filler at this interval
};

// "HTTP/1.0 <status>\r\n", the extra header lines (each ending in CR LF), a Content-Length
// matching body, an empty line and body.
std::string MakeReply(std::string_view body, std::string_view status = "200 OK",
                      std::string_view extra_headers = {});

// A loopback port on which nothing listens (connecting to it is refused).
int UnusedLoopbackPort();

class ScriptedServer final {
 public:
  // Starts listening at once on a loopback address (127.0.0.1 unless given) with an ephemeral port.
  explicit ScriptedServer(const char* address = "127.0.0.1");
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  int Port() const;
  std::string BaseUrl() const;  // "http://<address>:<port>"

  // One reply per request, in order; when the queue is empty the answer is a 200 "ok".
  void Enqueue(ScriptedReply reply);
  // Raw bytes of every request received: head and body as far as Content-Length says.
  std::vector<std::string> Requests() const;
  // Lets one held reply (the next to come, or one waiting now) be written.
  void Release();
  // Held replies that have a request and wait for Release().
  int Waiting() const;
  // Held replies whose client closed the connection before Release(): a client that gave up.
  int Abandoned() const;
  // Wait until Waiting() or Abandoned() reaches count; false when limit passes first.
  bool AwaitWaiting(int count, std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
  bool AwaitAbandoned(int count, std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

 private:
  void AcceptLoop();
  void Serve(int fd);
  // Waits until fd is readable or the server stops; false when stopping.
  bool WaitReadable(int fd) const;
  // Waits for a Release() while watching the connection; false when the client closes it first
  // or the server stops.
  bool AwaitRelease(int fd);
  ScriptedReply NextReply();

  int listen_fd_ = -1;
  int wake_read_ = -1;   // readable once the server stops
  int wake_write_ = -1;
  int release_read_ = -1;  // a byte a Release() not yet taken
  int release_write_ = -1;
  int port_ = 0;
  std::string address_;

  mutable std::mutex mutex_;
  std::condition_variable stopped_cv_;
  mutable std::condition_variable counts_cv_;  // waiting_ or abandoned_ changed
  bool stopping_ = false;
  int releases_ = 0;
  int waiting_ = 0;
  int abandoned_ = 0;
  std::deque<ScriptedReply> replies_;
  std::vector<std::string> requests_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace morvane::test
