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

namespace morvane::demo {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kHtmlUtf8 = "text/html; charset=utf-8";

// The clients post short forms: these limits leave them ample room and a hostile client little.
constexpr std::size_t kBodyLimit = 64 * 1024;
constexpr std::size_t kHeadLimit = 16 * 1024;
constexpr int kFieldLimit = 100;
// Raw body bytes read from the socket, chunk framing included, for bodies without a length.
constexpr std::size_t kRawBodyLimit = 4 * kBodyLimit;
// The head must be in this long after the service starts waiting for it (on a kept connection,
// after the previous answer), the body this long after the head, the answer out this long after
// it starts.
constexpr auto kHeadTime = std::chrono::seconds(5);
constexpr auto kBodyTime = std::chrono::seconds(10);
constexpr auto kWriteTime = std::chrono::seconds(10);
// After a refusal or a last answer, input is read and dropped for up to this long: closing with
// unread input resets the connection, and the client might lose the answer.
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr int kRequestsPerConnection = 5;
// Workers only see complete requests (bar chunked bodies), so slow clients do not hold them;
// an open connection costs a descriptor and at most one request's bytes, and past this many new
// ones are dropped.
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
  response.set_content(fields ? route->answer(*fields, clock.Now()) : std::string("no"), kHtmlUtf8);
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

// Waits until fd is ready for events; false on timeout, on error or once stop_fd is readable.
bool WaitFor(int fd, short events, int stop_fd, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd fds[2] = {{fd, events, 0}, {stop_fd, POLLIN, 0}};
    const int ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
    if (ready < 0 && errno != EINTR) return false;
    if (fds[1].revents != 0) return false;
    if (fds[0].revents != 0) return true;  // errors and hang-ups show in the next recv or send
  }
}

bool Retry() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

// A request head that arrived whole, as the gate hands it on.
struct Head {
  int refusal = 0;  // a status to refuse the request with instead
  const char* reason = "";
  // Without Range fields (the answers are never sent in parts) and with "Content-Length: 0" when
  // neither length nor transfer coding was given (the library would read until the client closes).
  std::string text;
  std::optional<std::size_t> body_length;  // nothing when only the body tells its end
  bool wait_for_body = false;              // false when the client waits for "100 Continue"
};

Head Refused(int status, const char* reason) {
  Head head;
  head.refusal = status;
  head.reason = reason;
  return head;
}

bool IsField(std::string_view line, std::string_view lower_name) {
  if (line.size() <= lower_name.size() || line[lower_name.size()] != ':') return false;
  for (std::size_t i = 0; i < lower_name.size(); ++i) {
    const char c = line[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != lower_name[i]) return false;
  }
  return true;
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
  bool coded = false;
  bool expect = false;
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
      }
      coded = coded || IsField(line, "transfer-encoding");
      expect = expect || IsField(line, "expect");
    }
    result.text.append(line).append("\r\n");
  }

  if (lengths > 1) return Refused(400, "Bad Request");
  if (lengths == 1) {
    std::size_t value = 0;
    const char* last = length.data() + length.size();
    const auto [end, error] = std::from_chars(length.data(), last, value);
    if (error == std::errc::invalid_argument || end != last) return Refused(400, "Bad Request");
    if (error == std::errc::result_out_of_range || value > kBodyLimit) {
      return Refused(413, "Payload Too Large");
    }
    result.body_length = value;
  } else if (!coded) {
    result.text += "Content-Length: 0\r\n";
    result.body_length = 0;
  }
  if (coded) result.body_length.reset();
  result.text += "\r\n";
  result.wait_for_body = result.body_length.has_value() && !expect;
  return result;
}

struct Connection {
  int fd = -1;
  std::string input;  // received and not yet used
  int answered = 0;
};

struct ReadyRequest {
  std::string input;               // the head as handed on, then whatever followed it
  std::optional<std::size_t> end;  // where the request ends in input, when known
};

// Holds connections until a whole request has come in, off the workers, so that a slow or
// silent client costs a descriptor rather than a thread.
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

  // A new connection, or one awaiting its next request.
  void Admit(Connection connection) {
    Entry entry;
    entry.deadline = Clock::now() + kHeadTime;
    entry.connection = std::move(connection);
    Enter(std::move(entry));
  }

  // A connection that is done: it gets to read its last answer before it is closed.
  void Linger(int fd) {
    ::shutdown(fd, SHUT_WR);
    Entry entry;
    entry.phase = Phase::kLinger;
    entry.deadline = Clock::now() + kLingerTime;
    entry.connection.fd = fd;
    Enter(std::move(entry));
  }

  // Returns once stop_fd is readable; closes what is still waiting.
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  enum class Phase { kHead, kBody, kLinger };

  struct Entry {
    Connection connection;
    Phase phase = Phase::kHead;
    Clock::time_point deadline;
    std::size_t scanned = 0;  // input searched for the end of the head
    int lines = 0;            // line ends found there
    std::size_t head_size = 0;
    Head head;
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
        polls.push_back({entry.connection.fd, POLLIN, 0});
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
        if (polls[i + 2].revents != 0) Receive(entries[i]);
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
          // Connections that come back from a worker are counted already.
          if (entry.phase == Phase::kHead && entry.connection.answered == 0) {
            if (open_ >= kMaxConnections) {
              ::close(entry.connection.fd);
              continue;
            }
            ++open_;
          }
          entries.push_back(std::move(entry));
          // A kept connection may hold the next request already.
          if (!entries.back().connection.input.empty()) Advance(entries.back());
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
      entry.phase = Phase::kBody;
      entry.deadline = Clock::now() + kBodyTime;
    }
    if (entry.head.wait_for_body && input.size() < entry.head_size + *entry.head.body_length) return;

    ReadyRequest request;
    if (entry.head.body_length) request.end = entry.head.text.size() + *entry.head.body_length;
    request.input = std::move(entry.head.text);
    request.input.append(input, entry.head_size);
    Connection connection = std::move(entry.connection);
    connection.input.clear();
    entry.connection.fd = -1;
    dispatch_(std::move(connection), std::move(request));
  }

  void Refuse(Entry& entry, int status, const char* reason) {
    SendNow(entry.connection.fd, Refusal(status, reason));
    ::shutdown(entry.connection.fd, SHUT_WR);
    entry.phase = Phase::kLinger;
    entry.deadline = Clock::now() + kLingerTime;
    std::string().swap(entry.connection.input);
  }

  void Expire(Entry& entry) {
    // A kept connection with no new request is simply closed; a started request is told why.
    const bool started =
        entry.phase == Phase::kBody || (entry.phase == Phase::kHead && !entry.connection.input.empty());
    if (started) SendNow(entry.connection.fd, Refusal(408, "Request Timeout"));
    Close(entry);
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

// The stream the library parses a request from: what the gate read, then the socket, under
// deadlines for the rest of the body and for the answer.
class RequestStream final : public httplib::Stream {
 public:
  RequestStream(int fd, int stop_fd, std::string input)
      : fd_(fd), stop_fd_(stop_fd), input_(std::move(input)), read_deadline_(Clock::now() + kBodyTime) {}

  bool is_readable() const override {
    return used_ < input_.size() || WaitFor(fd_, POLLIN, stop_fd_, read_deadline_);
  }
  bool is_writable() const override { return WaitFor(fd_, POLLOUT, stop_fd_, WriteDeadline()); }

  ssize_t read(char* ptr, size_t size) override {
    if (used_ < input_.size()) {
      const std::size_t n = std::min(size, input_.size() - used_);
      std::memcpy(ptr, input_.data() + used_, n);
      used_ += n;
      return static_cast<ssize_t>(n);
    }
    if (from_socket_ >= kRawBodyLimit) return -1;
    size = std::min(size, kRawBodyLimit - from_socket_);
    for (;;) {
      const ssize_t got = ::recv(fd_, ptr, size, MSG_DONTWAIT);
      if (got >= 0) {
        from_socket_ += static_cast<std::size_t>(got);
        return got;
      }
      if (!Retry() || !WaitFor(fd_, POLLIN, stop_fd_, read_deadline_)) return -1;
    }
  }

  ssize_t write(const char* ptr, size_t size) override {
    std::size_t done = 0;
    while (done < size) {
      const ssize_t sent = ::send(fd_, ptr + done, size - done, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (sent >= 0) {
        done += static_cast<std::size_t>(sent);
      } else if (!Retry() || !WaitFor(fd_, POLLOUT, stop_fd_, WriteDeadline())) {
        return -1;
      }
    }
    return static_cast<ssize_t>(size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { Address(false, ip, port); }
  socket_t socket() const override { return fd_; }

  std::size_t Used() const { return used_ + from_socket_; }
  std::string Unused() const { return input_.substr(used_); }

 private:
  Clock::time_point WriteDeadline() const {
    if (!write_deadline_) write_deadline_ = Clock::now() + kWriteTime;
    return *write_deadline_;
  }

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
  const int stop_fd_;
  const std::string input_;
  std::size_t used_ = 0;
  std::size_t from_socket_ = 0;
  const Clock::time_point read_deadline_;
  mutable std::optional<Clock::time_point> write_deadline_;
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
    set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(kHeadTime).count());
    set_payload_max_length(kBodyLimit);
    set_socket_options(&ListeningSocketOptions);
    Post(".*", [&clock](const httplib::Request& request, httplib::Response& response,
                        const httplib::ContentReader& read_body) { Answer(clock, request, response, read_body); });
    Get("/", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(ServiceHomePage(), kHtmlUtf8);
    });
  }

  ~GuardedServer() override { Shutdown(); }

  // The library listens with a backlog of five: in a burst of connections the rest would have
  // their SYN dropped and retried a second or more later. For after binding.
  void WidenAcceptQueue() { ::listen(svr_sock_, SOMAXCONN); }

  // Ends the waits on clients and joins the gate and the workers; for after stop().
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
    gate_->Admit(Connection{sock, {}, 0});
    return true;
  }

  void Serve(Connection connection, ReadyRequest request) {
    RequestStream stream(connection.fd, stop_[0], std::move(request.input));
    const bool last = !request.end || connection.answered + 1 >= kRequestsPerConnection;
    bool client_closes = false;
    const bool answered = process_request(stream, last, client_closes, nullptr);
    if (answered && !last && !client_closes && stream.Used() == *request.end) {
      connection.input = stream.Unused();
      ++connection.answered;
      gate_->Admit(std::move(connection));
    } else {
      gate_->Linger(connection.fd);
    }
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
