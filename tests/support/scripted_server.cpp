#include "support/scripted_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace morvane::test {

namespace {

[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(std::string("scripted server: ") + what + ": " + std::strerror(errno));
}

int BindLoopback(int& port, const char* ip = "127.0.0.1") {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) Fail("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  if (::inet_pton(AF_INET, ip, &address.sin_addr) != 1) Fail("inet_pton");
  // Port 0 lets the system pick a free port, which getsockname then reports, so servers running
  // side by side do not clash.
  address.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    Fail("bind");
  }
  socklen_t length = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    Fail("getsockname");
  }
  port = ntohs(address.sin_port);
  return fd;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The Content-Length of a request head, 0 when absent or unreadable.
std::size_t ContentLength(std::string_view head) {
  std::string lower(head);
  for (char& c : lower) c = Lower(c);
  // The leading CRLF ties the name to the start of a line, so a header such as X-Content-Length
  // does not match.
  const std::size_t at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  std::size_t i = at + std::strlen("\r\ncontent-length:");
  while (i < lower.size() && lower[i] == ' ') ++i;
  std::size_t n = 0;
  while (i < lower.size() && lower[i] >= '0' && lower[i] <= '9') n = n * 10 + (lower[i++] - '0');
  return n;
}

}  // namespace

std::string MakeReply(std::string_view body, std::string_view status,
                      std::string_view extra_headers) {
  std::string reply = "HTTP/1.0 ";
  reply += status;
  reply += "\r\n";
  // Goes in as it is, so each extra header has to bring its own CRLF or it would run into
  // Content-Length.
  reply += extra_headers;
  reply += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  reply += body;
  return reply;
}

int UnusedLoopbackPort() {
  int port = 0;
  ::close(BindLoopback(port));  // bound but never listening: connections are refused
  return port;
}

ScriptedServer::ScriptedServer(const char* address) : address_(address) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) Fail("pipe");
  wake_read_ = pipe_fds[0];
  wake_write_ = pipe_fds[1];
  if (::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) Fail("pipe");
  release_read_ = pipe_fds[0];
  release_write_ = pipe_fds[1];
  listen_fd_ = BindLoopback(port_, address);
  if (::listen(listen_fd_, 16) != 0) Fail("listen");
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

ScriptedServer::~ScriptedServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopped_cv_.notify_all();
  const char byte = 0;
  [[maybe_unused]] const auto written = ::write(wake_write_, &byte, 1);
  acceptor_.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(mutex_);
    connections.swap(connections_);
  }
  for (std::thread& t : connections) t.join();
  ::close(listen_fd_);
  ::close(wake_read_);
  ::close(wake_write_);
  ::close(release_read_);
  ::close(release_write_);
}

int ScriptedServer::Port() const { return port_; }

std::string ScriptedServer::BaseUrl() const {
  return "http://" + address_ + ":" + std::to_string(port_);
}

void ScriptedServer::Enqueue(ScriptedReply reply) {
  std::lock_guard lock(mutex_);
  replies_.push_back(std::move(reply));
}

std::vector<std::string> ScriptedServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void ScriptedServer::Release() {
  std::lock_guard lock(mutex_);
  ++releases_;
  const char byte = 0;
  [[maybe_unused]] const auto written = ::write(release_write_, &byte, 1);
}

int ScriptedServer::Waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_;
}

int ScriptedServer::Abandoned() const {
  std::lock_guard lock(mutex_);
  return abandoned_;
}

bool ScriptedServer::AwaitWaiting(int count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return counts_cv_.wait_for(lock, limit, [&] { return waiting_ >= count; });
}

bool ScriptedServer::AwaitAbandoned(int count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return counts_cv_.wait_for(lock, limit, [&] { return abandoned_ >= count; });
}

bool ScriptedServer::AwaitRelease(int fd) {
  {
    std::lock_guard lock(mutex_);
    ++waiting_;
  }
  counts_cv_.notify_all();
  // A release is a byte in the pipe and a count, taken together under the lock, so that of
  // several held replies each release lets exactly one go.
  pollfd fds[3] = {{fd, POLLIN | POLLRDHUP, 0}, {release_read_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
  bool released = false;
  while (true) {
    const int ready = ::poll(fds, 3, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || fds[2].revents != 0) break;
    if (fds[0].revents != 0) {
      char byte;
      if (::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) {
        std::lock_guard lock(mutex_);
        ++abandoned_;
        break;
      }
      fds[0].fd = -1;  // more bytes of the client, read after the release
    }
    if (fds[1].revents != 0) {
      std::lock_guard lock(mutex_);
      char byte;
      if (releases_ > 0 && ::read(release_read_, &byte, 1) == 1) {
        --releases_;
        released = true;
        break;
      }
    }
  }
  {
    std::lock_guard lock(mutex_);
    --waiting_;
  }
  counts_cv_.notify_all();
  return released;
}

ScriptedReply ScriptedServer::NextReply() {
  std::lock_guard lock(mutex_);
  if (replies_.empty()) return ScriptedReply{MakeReply("ok")};
  ScriptedReply reply = std::move(replies_.front());
  replies_.pop_front();
  return reply;
}

bool ScriptedServer::WaitReadable(int fd) const {
  pollfd fds[2] = {{fd, POLLIN, 0}, {wake_read_, POLLIN, 0}};
  while (true) {
    const int ready = ::poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    // Stopping is looked at first and wins over data that is ready at the same time.
    if (ready < 0 || fds[1].revents != 0) return false;
    // A hang-up or an error counts too; the recv or accept that follows reports it.
    if (fds[0].revents != 0) return true;
  }
}

void ScriptedServer::AcceptLoop() {
  while (WaitReadable(listen_fd_)) {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    connections_.emplace_back([this, fd] { Serve(fd); });
  }
}

void ScriptedServer::Serve(int fd) {
  std::string buffer;
  char chunk[16384];
  bool open = true;
  while (open) {
    // Read one request: the head up to the empty line, then Content-Length body bytes.
    std::size_t head_end = std::string::npos;
    std::size_t total = 0;
    while (true) {
      if (head_end == std::string::npos) {
        head_end = buffer.find("\r\n\r\n");
        if (head_end != std::string::npos) {
          total = head_end + 4 + ContentLength(std::string_view(buffer).substr(0, head_end + 2));
        }
      }
      if (head_end != std::string::npos && buffer.size() >= total) break;
      if (!WaitReadable(fd)) {
        open = false;
        break;
      }
      const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
      if (got <= 0) {
        open = false;
        break;
      }
      buffer.append(chunk, static_cast<std::size_t>(got));
    }
    if (!open) break;

    {
      std::lock_guard lock(mutex_);
      requests_.push_back(buffer.substr(0, total));
    }
    buffer.erase(0, total);

    const ScriptedReply reply = NextReply();
    if (reply.held && !AwaitRelease(fd)) break;
    std::size_t sent = 0;
    while (sent < reply.bytes.size()) {
      const ssize_t n =
          ::send(fd, reply.bytes.data() + sent, reply.bytes.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        open = false;
        break;
      }
      sent += static_cast<std::size_t>(n);
    }
    if (reply.endless) {
      // Filler until the client gives up; a stopping server ends it too.
      const std::string filler(reply.drip.count() > 0 ? 1 : 16384, 'x');
      while (open) {
        {
          std::unique_lock lock(mutex_);
          if (reply.drip.count() > 0) stopped_cv_.wait_for(lock, reply.drip, [this] { return stopping_; });
          if (stopping_) break;
        }
        if (::send(fd, filler.data(), filler.size(), MSG_NOSIGNAL) <= 0) break;
      }
      open = false;
    }
    if (reply.reset) {
      const linger abort{1, 0};  // close sends a reset
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
      open = false;
    }
    if (reply.hold_open.count() > 0) {
      std::unique_lock lock(mutex_);
      stopped_cv_.wait_for(lock, reply.hold_open, [this] { return stopping_; });
    }
    if (reply.close_after) open = false;
  }
  ::close(fd);
}

}  // namespace morvane::test
