#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "web/form_post_client.h"

namespace {

// A plain loopback server: for every connection, in order, it reads the request and answers with
// the current input's raw bytes, then closes.
class AnswerServer {
 public:
  AnswerServer() {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) std::abort();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listen_fd_, 64) != 0 ||
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      std::abort();
    }
    port_ = ntohs(address.sin_port);
    std::thread([this] { Serve(); }).detach();
  }

  int Port() const { return port_; }

  void SetAnswer(std::string_view answer) {
    const std::lock_guard lock(mutex_);
    answer_.assign(answer);
  }

 private:
  void Serve() {
    for (;;) {
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      // A client that gave up must not hold the server.
      const timeval wait{2, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
      ReadRequest(fd);
      std::string answer;
      {
        const std::lock_guard lock(mutex_);
        answer = answer_;
      }
      for (std::size_t sent = 0; sent < answer.size();) {
        const ssize_t n = ::send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::shutdown(fd, SHUT_WR);
      ::close(fd);
    }
  }

  // The head and as much body as its Content-Length names, so that closing sends no reset.
  static void ReadRequest(int fd) {
    std::string request;
    std::size_t wanted = std::string::npos;
    char buffer[4096];
    while (request.size() < wanted) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      request.append(buffer, static_cast<std::size_t>(n));
      if (wanted != std::string::npos) continue;
      const std::size_t head_end = request.find("\r\n\r\n");
      if (head_end == std::string::npos) continue;
      wanted = head_end + 4 + ContentLength(std::string_view(request).substr(0, head_end));
    }
  }

  static std::size_t ContentLength(std::string_view head) {
    constexpr std::string_view kName = "\r\ncontent-length:";
    std::string lower(head);
    for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    std::size_t at = lower.find(kName);
    if (at == std::string::npos) return 0;
    at += kName.size();
    while (at < lower.size() && lower[at] == ' ') ++at;
    std::size_t length = 0;
    while (at < lower.size() && lower[at] >= '0' && lower[at] <= '9' && length < (std::size_t{1} << 20)) {
      length = length * 10 + static_cast<std::size_t>(lower[at++] - '0');
    }
    return length;
  }

  int listen_fd_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::string answer_;
};

AnswerServer& Server() {
  static AnswerServer* server = new AnswerServer;  // never destroyed: its thread runs to the end
  return *server;
}

}  // namespace

// Every stream connection the client makes, whatever host a redirect names, goes to the loopback
// server: redirects stay in the fuzz loop and nothing leaves the machine.
extern "C" int connect(int fd, const sockaddr* address, socklen_t length) {
  int type = 0;
  socklen_t type_length = sizeof type;
  const bool stream = ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &type_length) == 0 && type == SOCK_STREAM;
  if (stream && address != nullptr && address->sa_family == AF_INET) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<std::uint16_t>(Server().Port()));
    return static_cast<int>(::syscall(SYS_connect, fd, &to, sizeof to));
  }
  if (stream && address != nullptr && address->sa_family == AF_INET6) {
    sockaddr_in6 to{};
    to.sin6_family = AF_INET6;
    ::inet_pton(AF_INET6, "::ffff:127.0.0.1", &to.sin6_addr);
    to.sin6_port = htons(static_cast<std::uint16_t>(Server().Port()));
    return static_cast<int>(::syscall(SYS_connect, fd, &to, sizeof to));
  }
  return static_cast<int>(::syscall(SYS_connect, fd, address, length));
}

// Input: the raw bytes of the server's answer, served for every request of the exchange.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  AnswerServer& server = Server();
  server.SetAnswer(std::string_view(reinterpret_cast<const char*>(data), size));

  morvane::FormPostClientOptions options;
  options.max_body_bytes = std::size_t{1} << 20;
  options.redirect_body_wait = std::chrono::milliseconds(10);
  options.failure_body_wait = std::chrono::milliseconds(10);
  options.total_timeout = std::chrono::seconds(2);
  morvane::FormPostClient client(options);
  const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/form?a=1";
  // Both socket paths: curl's own, and the one a PostCancel watches.
  morvane::PostCancel cancel;
  try {
    (void)client.PostForm("a=1&b=%E4%B8%AD", url, size % 2 == 0 ? nullptr : &cancel);
  } catch (const morvane::PostFailure&) {
    // A refused answer is a result too; any other exception ends the run as a crash.
  }
  return 0;
}
