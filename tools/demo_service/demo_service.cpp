#include "demo_service/demo_service.h"

#include <fcntl.h>
#include <httplib.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "demo_service/demo_routes.h"
#include "demo_service/railway_model.h"
#include "web/ascii_case.h"

namespace morvane::demo {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kHtmlUtf8 = "text/html; charset=utf-8";

// The clients post short forms: these limits leave them ample room and a hostile client little.
constexpr std::size_t kBodyLimit = 64 * 1024;
constexpr std::size_t kHeadLimit = 16 * 1024;
constexpr int kFieldLimit = 100;
// Raw body bytes, chunk framing included, for chunked bodies; and the longest chunk-size or
// trailer line.
constexpr std::size_t kRawBodyLimit = 4 * kBodyLimit;
constexpr std::size_t kChunkLineLimit = 4096;
// A connection may wait this long for the first byte of a request (a new one, or a kept one
// after its answer); from that byte the whole request, body included, must be in within
// kRequestTime; an answer must be out this long after it starts.
constexpr auto kIdleTime = std::chrono::seconds(5);
constexpr auto kRequestTime = std::chrono::seconds(5);
constexpr auto kWriteTime = std::chrono::seconds(10);
// After a refusal or a last answer, input is read and dropped for up to this long: closing with
// unread input resets the connection, and the client might lose the answer.
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr int kRequestsPerConnection = 5;
// Workers only see whole requests, bodies included, and hand their answers back to be written,
// so a slow client never holds one; an open connection costs a descriptor and at most one
// request's bytes, and past this many new ones are dropped.
constexpr std::size_t kWorkers = 16;
constexpr std::size_t kMaxConnections = 512;

// Fields of the URL query and of the body; a name in both keeps the body's value.
std::optional<FormFields> RequestFields(const httplib::Request& request, const std::string& body) {
  auto fields = ParseFormFields(body);
  if (!fields) return std::nullopt;
  const std::size_t question = request.target.find('?');
  if (question != std::string::npos) {
    auto query = ParseFormFields(std::string_view(request.target).substr(question + 1));
    if (!query) return std::nullopt;
    fields->merge(*query);
  }
  return fields;
}

// Reads the body itself, so that the limit holds for what a chunked or compressed body decodes to.
void Answer(const ServiceClock& clock, const httplib::Request& request, httplib::Response& response,
            const httplib::ContentReader& read_body) {
  std::string body;
  bool too_large = false;
  const bool complete = read_body([&](const char* data, std::size_t size) {
    too_large = body.size() + size > kBodyLimit;
    if (!too_large) body.append(data, size);
    return !too_large;
  });
  if (!complete) {
    if (too_large) {
      response.status = 413;
    } else if (response.status < 400) {
      response.status = 400;
    }
    return;
  }
  const DemoRoute* route = FindDemoRoute(request.path);
  if (route == nullptr) {
    response.status = 404;
    response.set_content("<html><body>404 Not Found</body></html>", kHtmlUtf8);
    return;
  }
  const auto fields = RequestFields(request, body);
  response.set_content(fields ? route->answer(*fields, ServiceTime(clock.Now(), clock.SaleOpens())) : std::string("no"),
                       kHtmlUtf8);
}

// Only SO_REUSEADDR, so that a restart may bind while old connections linger; the library's
// default adds SO_REUSEPORT, with which a second service binds the same port and takes half the
// requests.
void ListeningSocketOptions(socket_t sock) {
  const int yes = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

std::string Refusal(int status, const char* reason) {
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
}

// Best effort: a refusal is short enough for the socket buffer, and the client may be gone.
void SendNow(int fd, const std::string& text) {
  [[maybe_unused]] const ssize_t sent = ::send(fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

bool Retry() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

// A request head that arrived whole, as the gate reads it.
struct Head {
  int refusal = 0;  // a status to refuse the request with instead
  const char* reason = "";
  // The request line and fields without the blank line, without Range (the answers are never
  // sent in parts) and without the fields that frame the body or ask for "100 Continue": the gate
  // reads the body itself and hands it on with a length of its own.
  std::string text;
  std::optional<std::size_t> body_length;  // nothing for a chunked body
  bool continue_wanted = false;            // the client waits for "100 Continue" before its body
};

Head Refused(int status, const char* reason) {
  Head head;
  head.refusal = status;
  head.reason = reason;
  return head;
}

bool IsField(std::string_view line, std::string_view lower_name) {
  return line.size() > lower_name.size() && line[lower_name.size()] == ':' &&
         EqualsNoCaseAscii(line.substr(0, lower_name.size()), lower_name);
}

std::string_view FieldValue(std::string_view line) {
  std::string_view value = line.substr(line.find(':') + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  return value;
}

// head runs up to and including the blank line.
Head ReadHead(std::string_view head) {
  Head result;
  int lengths = 0;
  std::string_view length;
  int codings = 0;
  std::string_view coding;
  for (std::size_t start = 0; start < head.size();) {
    const std::size_t end = head.find("\r\n", start);
    if (end == std::string_view::npos) break;
    const std::string_view line = head.substr(start, end - start);
    const bool request_line = start == 0;
    start = end + 2;
    if (line.empty() && !request_line) break;
    if (!request_line) {
      if (IsField(line, "range")) continue;
      if (IsField(line, "content-length")) {
        ++lengths;
        length = FieldValue(line);
        continue;
      }
      if (IsField(line, "transfer-encoding")) {
        ++codings;
        coding = FieldValue(line);
        continue;
      }
      if (IsField(line, "expect")) {
        result.continue_wanted = result.continue_wanted || EqualsNoCaseAscii(FieldValue(line), "100-continue");
        continue;
      }
    }
    result.text.append(line).append("\r\n");
  }

  // Both framings at once is how requests are smuggled past a proxy that reads the other one.
  if (lengths > 1 || (lengths == 1 && codings > 0)) return Refused(400, "Bad Request");
  if (codings > 0) {
    if (codings > 1 || !EqualsNoCaseAscii(coding, "chunked")) return Refused(501, "Not Implemented");
    return result;
  }
  result.body_length = 0;  // without a length or coding a request has no body
  if (lengths == 1) {
    std::size_t value = 0;
    const char* last = length.data() + length.size();
    const auto [end, error] = std::from_chars(length.data(), last, value);
    if (error == std::errc::invalid_argument || end != last) return Refused(400, "Bad Request");
    if (error == std::errc::result_out_of_range || value > kBodyLimit) {
      return Refused(413, "Payload Too Large");
    }
    result.body_length = value;
  }
  return result;
}

struct Connection {
  int fd = -1;
  std::string input;  // received and not yet used
  int answered = 0;
};

struct ReadyRequest {
  std::string input;    // the head as handed on, the body, then whatever followed
  std::size_t end = 0;  // where the request ends in input
};

// Holds connections until a whole request, body included, has come in, and writes the answers
// the workers hand back, all off the workers, so that a slow or silent client costs a
// descriptor rather than a thread.
class Gate final {
 public:
  using Dispatch = std::function<void(Connection, ReadyRequest)>;

  Gate(int stop_fd, Dispatch dispatch) : stop_fd_(stop_fd), dispatch_(std::move(dispatch)) {
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("demo service: pipe");
    thread_ = std::thread([this] { Run(); });
  }
  ~Gate() {
    Join();
    ::close(wake_[0]);
    ::close(wake_[1]);
  }
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;

  // A new connection.
  void Admit(int fd) {
    Entry entry;
    entry.deadline = Clock::now() + kIdleTime;
    entry.connection.fd = fd;
    Enter(std::move(entry));
  }

  // An answer to write; then the connection awaits its next request when keep is set, and is
  // closed otherwise.
  void Deliver(Connection connection, std::string answer, bool keep) {
    Entry entry;
    entry.phase = Phase::kWrite;
    entry.deadline = Clock::now() + kWriteTime;
    entry.connection = std::move(connection);
    entry.output = std::move(answer);
    entry.keep = keep;
    Enter(std::move(entry));
  }

  // Returns once stop_fd is readable; closes what is still waiting.
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  enum class Phase { kHead, kBody, kWrite, kLinger };
  enum class Chunks { kMore, kDone, kBad, kTooLarge };

  struct Entry {
    Connection connection;
    Phase phase = Phase::kHead;
    Clock::time_point deadline;
    std::size_t scanned = 0;  // input searched for the end of the head
    int lines = 0;            // line ends found there
    std::size_t head_size = 0;
    Head head;
    bool continued = false;  // "100 Continue" sent
    // A chunked body: where its next size or trailer line starts, how far that line has been
    // searched for its end, whether the trailer has begun, and the data so far.
    std::size_t frame = 0;
    std::size_t line_scan = 0;
    bool trailer = false;
    std::string body;
    // An answer: its bytes, how many are out, and whether the connection is kept afterwards.
    std::string output;
    std::size_t written = 0;
    bool keep = false;
  };

  void Enter(Entry entry) {
    const int fd = entry.connection.fd;
    bool entered = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!stopped_) {
        arrivals_.push_back(std::move(entry));
        entered = true;
      }
    }
    if (!entered) {
      ::close(fd);
      return;
    }
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(wake_[1], &byte, 1);
  }

  void Run() {
    std::vector<Entry> entries;
    std::vector<pollfd> polls;
    for (;;) {
      polls.assign({{stop_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}});
      auto next = Clock::time_point::max();
      for (const Entry& entry : entries) {
        polls.push_back(
            {entry.connection.fd, entry.phase == Phase::kWrite ? short{POLLOUT} : short{POLLIN}, 0});
        next = std::min(next, entry.deadline);
      }
      int timeout = -1;
      if (next != Clock::time_point::max()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
        timeout = static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
      }
      if (::poll(polls.data(), polls.size(), timeout) < 0 && errno != EINTR) break;
      if (polls[0].revents != 0) break;

      for (std::size_t i = 0; i + 2 < polls.size(); ++i) {
        if (polls[i + 2].revents == 0) continue;
        if (entries[i].phase == Phase::kWrite) {
          Write(entries[i]);
        } else {
          Receive(entries[i]);
        }
      }
      if (polls[1].revents != 0) {
        char drain[64];
        while (::read(wake_[0], drain, sizeof drain) > 0) {
        }
        std::vector<Entry> arrived;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          arrived.swap(arrivals_);
        }
        for (Entry& entry : arrived) {
          // Answers come back on connections that are counted already.
          if (entry.phase == Phase::kHead) {
            if (open_ >= kMaxConnections) {
              ::close(entry.connection.fd);
              continue;
            }
            ++open_;
          }
          entries.push_back(std::move(entry));
          // Most answers fit the socket's buffer at once.
          if (entries.back().phase == Phase::kWrite) Write(entries.back());
        }
      }
      const auto now = Clock::now();
      for (Entry& entry : entries) {
        if (entry.connection.fd >= 0 && entry.deadline <= now) Expire(entry);
      }
      entries.erase(std::remove_if(entries.begin(), entries.end(),
                                   [](const Entry& entry) { return entry.connection.fd < 0; }),
                    entries.end());
    }

    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    for (Entry& entry : entries) ::close(entry.connection.fd);
    for (Entry& entry : arrivals_) ::close(entry.connection.fd);
    arrivals_.clear();
  }

  void Receive(Entry& entry) {
    char buffer[16384];
    const ssize_t got = ::recv(entry.connection.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got < 0 && Retry()) return;
    if (got <= 0) {
      Close(entry);
      return;
    }
    if (entry.phase == Phase::kLinger) return;
    // The request's first byte: from now on its deadline counts.
    if (entry.phase == Phase::kHead && entry.connection.input.empty())
      entry.deadline = Clock::now() + kRequestTime;
    entry.connection.input.append(buffer, static_cast<std::size_t>(got));
    Advance(entry);
  }

  void Advance(Entry& entry) {
    const std::string& input = entry.connection.input;
    if (entry.phase == Phase::kHead) {
      const std::size_t limit = std::min(input.size(), kHeadLimit);
      std::size_t end = std::string::npos;
      for (std::size_t i = entry.scanned; i < limit && end == std::string::npos; ++i) {
        if (input[i] != '\n' || i == 0 || input[i - 1] != '\r') continue;
        ++entry.lines;
        if (i >= 3 && input[i - 2] == '\n' && input[i - 3] == '\r') end = i + 1;
      }
      entry.scanned = end == std::string::npos ? limit : end;
      // The lines are the request line, the fields and, once there, the blank line.
      const int fields = entry.lines - (end == std::string::npos ? 1 : 2);
      if (fields > kFieldLimit || (end == std::string::npos && limit == kHeadLimit)) {
        Refuse(entry, 431, "Request Header Fields Too Large");
        return;
      }
      if (end == std::string::npos) return;
      entry.head = ReadHead(std::string_view(input).substr(0, end));
      if (entry.head.refusal != 0) {
        Refuse(entry, entry.head.refusal, entry.head.reason);
        return;
      }
      entry.head_size = end;
      entry.frame = entry.line_scan = end;
      entry.phase = Phase::kBody;
    }

    bool complete = false;
    std::string_view body;
    std::size_t body_end = 0;
    if (entry.head.body_length) {
      body_end = entry.head_size + *entry.head.body_length;
      complete = input.size() >= body_end;
      if (complete) body = std::string_view(input).substr(entry.head_size, *entry.head.body_length);
    } else {
      const Chunks read = ReadChunks(entry);
      if (read == Chunks::kBad) {
        Refuse(entry, 400, "Bad Request");
        return;
      }
      if (read == Chunks::kTooLarge ||
          (read == Chunks::kMore && input.size() - entry.head_size > kRawBodyLimit)) {
        Refuse(entry, 413, "Payload Too Large");
        return;
      }
      complete = read == Chunks::kDone;
      body = entry.body;
      body_end = entry.frame;
    }
    if (!complete) {
      if (entry.head.continue_wanted && !entry.continued) {
        SendNow(entry.connection.fd, "HTTP/1.1 100 Continue\r\n\r\n");
        entry.continued = true;
      }
      return;
    }

    ReadyRequest request;
    request.input = std::move(entry.head.text);
    request.input.append("Content-Length: ")
        .append(std::to_string(body.size()))
        .append("\r\n\r\n")
        .append(body);
    request.end = request.input.size();
    request.input.append(input, body_end);
    Connection connection = std::move(entry.connection);
    connection.input.clear();
    entry.connection.fd = -1;
    dispatch_(std::move(connection), std::move(request));
  }

  // Reads as much of a chunked body as has come; kDone leaves its end in entry.frame.
  static Chunks ReadChunks(Entry& entry) {
    const std::string& input = entry.connection.input;
    for (;;) {
      const std::size_t line_end = input.find("\r\n", entry.line_scan);
      if (line_end == std::string::npos) {
        entry.line_scan = std::max(entry.frame, input.size() - 1);  // a CR may end the input
        return input.size() - entry.frame > kChunkLineLimit ? Chunks::kBad : Chunks::kMore;
      }
      if (line_end - entry.frame > kChunkLineLimit) return Chunks::kBad;
      const std::string_view line = std::string_view(input).substr(entry.frame, line_end - entry.frame);
      if (entry.trailer) {
        entry.frame = entry.line_scan = line_end + 2;
        if (line.empty()) return Chunks::kDone;
        continue;
      }
      // A size in hexadecimal, then perhaps blanks and extensions, which mean nothing here.
      std::size_t size = 0;
      const auto [digits_end, error] = std::from_chars(line.data(), line.data() + line.size(), size, 16);
      if (error == std::errc::invalid_argument) return Chunks::kBad;
      if (error == std::errc::result_out_of_range) return Chunks::kTooLarge;
      const std::string_view rest = line.substr(static_cast<std::size_t>(digits_end - line.data()));
      if (!rest.empty() && rest.front() != ';' && rest.front() != ' ' && rest.front() != '\t')
        return Chunks::kBad;
      if (size > kBodyLimit - entry.body.size()) return Chunks::kTooLarge;
      if (size == 0) {
        entry.trailer = true;
        entry.frame = entry.line_scan = line_end + 2;
        continue;
      }
      const std::size_t data = line_end + 2;
      if (input.size() < data + size + 2) {
        entry.line_scan = line_end;
        return Chunks::kMore;
      }
      if (input.compare(data + size, 2, "\r\n") != 0) return Chunks::kBad;
      entry.body.append(input, data, size);
      entry.frame = entry.line_scan = data + size + 2;
    }
  }

  void Write(Entry& entry) {
    while (entry.written < entry.output.size()) {
      const ssize_t sent = ::send(entry.connection.fd, entry.output.data() + entry.written,
                                  entry.output.size() - entry.written, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      if (sent < 0 && Retry()) return;
      if (sent <= 0) {
        Close(entry);
        return;
      }
      entry.written += static_cast<std::size_t>(sent);
    }
    if (!entry.keep) {
      Linger(entry);
      return;
    }
    // The next request may be here already.
    Entry next;
    next.connection = std::move(entry.connection);
    next.deadline = Clock::now() + (next.connection.input.empty() ? kIdleTime : kRequestTime);
    entry = std::move(next);
    if (!entry.connection.input.empty()) Advance(entry);
  }

  // The client gets to read what it was sent before the connection is closed.
  void Linger(Entry& entry) {
    ::shutdown(entry.connection.fd, SHUT_WR);
    entry.phase = Phase::kLinger;
    entry.deadline = Clock::now() + kLingerTime;
    std::string().swap(entry.connection.input);
    std::string().swap(entry.body);
    std::string().swap(entry.output);
  }

  void Refuse(Entry& entry, int status, const char* reason) {
    SendNow(entry.connection.fd, Refusal(status, reason));
    Linger(entry);
  }

  void Expire(Entry& entry) {
    // A kept connection with no new request, an answer the client does not read, and a
    // lingering one are simply closed; a started request is told why.
    const bool started =
        entry.phase == Phase::kBody || (entry.phase == Phase::kHead && !entry.connection.input.empty());
    if (started) {
      Refuse(entry, 408, "Request Timeout");
    } else {
      Close(entry);
    }
  }

  void Close(Entry& entry) {
    ::close(entry.connection.fd);
    entry.connection.fd = -1;
    --open_;
  }

  const int stop_fd_;
  const Dispatch dispatch_;
  int wake_[2] = {-1, -1};
  std::mutex mutex_;
  std::vector<Entry> arrivals_;
  bool stopped_ = false;
  std::size_t open_ = 0;  // connections here or with a worker; for the gate's thread only
  std::thread thread_;
};

// The stream the library parses a request from and writes its answer to: both stay in memory,
// since the gate has read the whole request and writes the answer.
class RequestStream final : public httplib::Stream {
 public:
  RequestStream(int fd, std::string input) : fd_(fd), input_(std::move(input)) {}

  bool is_readable() const override { return used_ < input_.size(); }
  bool is_writable() const override { return true; }

  ssize_t read(char* ptr, size_t size) override {
    if (used_ >= input_.size()) return -1;
    const std::size_t n = std::min(size, input_.size() - used_);
    std::memcpy(ptr, input_.data() + used_, n);
    used_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    output_.append(ptr, size);
    return static_cast<ssize_t>(size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { Address(false, ip, port); }
  socket_t socket() const override { return fd_; }

  std::size_t Used() const { return used_; }
  std::string Unused() const { return input_.substr(used_); }
  std::string TakeOutput() { return std::move(output_); }

 private:
  void Address(bool peer, std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    auto* raw = reinterpret_cast<sockaddr*>(&address);
    if ((peer ? ::getpeername(fd_, raw, &length) : ::getsockname(fd_, raw, &length)) != 0) return;
    char host[NI_MAXHOST];
    char service[NI_MAXSERV];
    if (::getnameinfo(raw, length, host, sizeof host, service, sizeof service,
                      NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
      ip = host;
      port = std::atoi(service);
    }
  }

  const int fd_;
  const std::string input_;
  std::size_t used_ = 0;
  std::string output_;
};

// The accept loop's queue: handing a connection to the gate never blocks, so it runs at once.
class HandOver final : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override {}
};

// The library's server, with its connections kept by the gate between requests and its
// requests run by a pool of workers.
class GuardedServer final : public httplib::Server {
 public:
  explicit GuardedServer(const ServiceClock& clock) {
    if (::pipe2(stop_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("demo service: pipe");
    workers_ = std::make_unique<httplib::ThreadPool>(kWorkers);
    try {
      gate_ = std::make_unique<Gate>(stop_[0], [this](Connection connection, ReadyRequest request) {
        workers_->enqueue([this, connection = std::move(connection), request = std::move(request)]() mutable {
          Serve(std::move(connection), std::move(request));
        });
      });
    } catch (...) {
      workers_->shutdown();
      throw;
    }
    new_task_queue = [] { return new HandOver; };
    // Announced in every kept answer.
    set_keep_alive_max_count(kRequestsPerConnection);
    set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(kIdleTime).count());
    set_payload_max_length(kBodyLimit);
    set_socket_options(&ListeningSocketOptions);
    Post(".*", [&clock](const httplib::Request& request, httplib::Response& response,
                        const httplib::ContentReader& read_body) { Answer(clock, request, response, read_body); });
    Get("/", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(ServiceHomePage(), kHtmlUtf8);
    });
    for (const DemoRoute& route : DemoRoutes()) {
      Get(std::string(route.path), [&route](const httplib::Request&, httplib::Response& response) {
        response.status = 405;
        response.set_header("Allow", "POST");
        response.set_content(PostOnlyPage(route), kHtmlUtf8);
      });
    }
  }

  ~GuardedServer() override { Shutdown(); }

  // The library listens with a backlog of five: in a burst of connections the rest would have
  // their SYN dropped and retried a second or more later. For after binding.
  void WidenAcceptQueue() { ::listen(svr_sock_, SOMAXCONN); }

  // Ends the gate's waits on clients and joins the gate and the workers; for after stop().
  void Shutdown() {
    if (stop_[0] < 0) return;
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(stop_[1], &byte, 1);
    gate_->Join();
    workers_->shutdown();
    gate_.reset();
    ::close(stop_[0]);
    ::close(stop_[1]);
    stop_[0] = stop_[1] = -1;
  }

 private:
  // Called by the accept loop for each connection (private virtual in the library).
  bool process_and_close_socket(socket_t sock) override {
    gate_->Admit(sock);
    return true;
  }

  void Serve(Connection connection, ReadyRequest request) {
    RequestStream stream(connection.fd, std::move(request.input));
    const bool last = connection.answered + 1 >= kRequestsPerConnection;
    bool client_closes = false;
    const bool answered = process_request(stream, last, client_closes, nullptr);
    const bool keep = answered && !last && !client_closes && stream.Used() == request.end;
    connection.input = keep ? stream.Unused() : std::string();
    ++connection.answered;
    gate_->Deliver(std::move(connection), stream.TakeOutput(), keep);
  }

  int stop_[2] = {-1, -1};  // readable once stopping
  std::unique_ptr<httplib::ThreadPool> workers_;
  std::unique_ptr<Gate> gate_;
};

}  // namespace

class DemoService::Impl final {
 public:
  explicit Impl(ServiceClock service_clock) : clock(service_clock) {}
  const ServiceClock clock;
  std::unique_ptr<GuardedServer> server;
  std::thread thread;
  std::string host;
  int port = 0;
};

DemoService::DemoService() : DemoService(ServiceClock()) {}

DemoService::DemoService(ServiceClock clock) : impl_(std::make_unique<Impl>(clock)) {}

DemoService::~DemoService() { Stop(); }

int DemoService::Start(const std::string& host, int port) {
  if (impl_->server) throw std::runtime_error("demo service already started");
  // Built before the first client comes, so that no answer waits for it.
  DemoRailway();
  auto server = std::make_unique<GuardedServer>(impl_->clock);

  int bound = port;
  if (port == 0) {
    bound = server->bind_to_any_port(host);
    if (bound <= 0) throw std::runtime_error("cannot bind a free port on " + host);
  } else {
    errno = 0;
    if (!server->bind_to_port(host, port)) {
      const int error = errno;
      if (error == EADDRINUSE) {
        throw std::runtime_error("port " + std::to_string(port) + " on " + host +
                                 " is already in use (is another demo service running?)");
      }
      throw std::runtime_error("cannot bind " + host + ":" + std::to_string(port) +
                               (error != 0 ? std::string(": ") + std::strerror(error) : std::string()));
    }
  }
  server->WidenAcceptQueue();

  // The socket already listens, so clients may connect before the accept loop runs; Stop() only
  // works once the loop runs, hence the wait below.
  auto ended = std::make_shared<std::atomic<bool>>(false);
  httplib::Server* raw = server.get();
  impl_->thread = std::thread([raw, ended] {
    raw->listen_after_bind();
    ended->store(true);
  });
  while (!raw->is_running() && !ended->load()) std::this_thread::yield();
  if (ended->load()) {
    impl_->thread.join();
    throw std::runtime_error("demo service stopped at once on " + host);
  }

  impl_->server = std::move(server);
  impl_->host = host;
  impl_->port = bound;
  return bound;
}

void DemoService::Stop() {
  if (!impl_->server) return;
  impl_->server->stop();
  if (impl_->thread.joinable()) impl_->thread.join();
  impl_->server->Shutdown();
  impl_->server.reset();
  impl_->port = 0;
}

std::string DemoService::BaseUrl() const {
  if (!impl_->server) return {};
  const bool ipv6 = impl_->host.find(':') != std::string::npos;
  const std::string host = ipv6 ? "[" + impl_->host + "]" : impl_->host;
  return "http://" + host + ":" + std::to_string(impl_->port);
}

}  // namespace morvane::demo
