#include <fcntl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "web/form_post_client.h"

namespace {

// The current input cut at each separator line: the answers to the exchange's connections, in
// order. A connection beyond the last gets no answer at all, so a redirect loop costs only as
// many requests as the input spells out (one answer served to every request made each run of a
// redirect go through all fifteen requests).
constexpr std::string_view kSeparator = "\n--next answer--\n";
std::vector<std::string_view> g_answers;
std::size_t g_connections = 0;
// The server ends of this run's connections. They stay open until the exchange is over, so the
// client's request always finds a reader and never meets a broken pipe.
std::vector<int> g_server_ends;

bool IsStreamSocket(int fd) {
  int type = 0;
  socklen_t type_length = sizeof type;
  return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &type_length) == 0 && type == SOCK_STREAM;
}

// The whole answer, then the end of the stream, as a server that answers and closes. The socket
// buffer holds far more than the fuzzer's inputs; a larger answer would be cut where it ends.
void SendAnswer(int server_end, std::string_view answer) {
  constexpr int kBuffer = 1 << 20;
  ::setsockopt(server_end, SOL_SOCKET, SO_SNDBUF, &kBuffer, sizeof kBuffer);
  for (std::size_t sent = 0; sent < answer.size();) {
    const ssize_t n =
        ::send(server_end, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  ::shutdown(server_end, SHUT_WR);
}

void CloseServerEnds() {
  for (const int fd : g_server_ends) ::close(fd);
  g_server_ends.clear();
}

}  // namespace

// Every stream connection the client makes, whatever host a redirect names, becomes one end of a
// local socket pair whose other end already holds the answer: no server thread and no loopback
// handshake per run (a real server cost most of each run), and nothing leaves the process.
extern "C" int connect(int fd, const sockaddr* address, socklen_t length) {
  if (address == nullptr || !IsStreamSocket(fd)) return static_cast<int>(::syscall(SYS_connect, fd, address, length));
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) std::abort();
  // The client's socket keeps its number and its file status flags (curl sets O_NONBLOCK).
  const int status_flags = ::fcntl(fd, F_GETFL);
  if (::dup3(ends[0], fd, O_CLOEXEC) < 0 || ::fcntl(fd, F_SETFL, status_flags) != 0) std::abort();
  ::close(ends[0]);
  SendAnswer(ends[1], g_connections < g_answers.size() ? g_answers[g_connections] : std::string_view());
  ++g_connections;
  g_server_ends.push_back(ends[1]);
  return 0;
}

// Input: the raw bytes of the server's answers, one per request of the exchange, each behind a
// separator line but the first.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  g_answers.clear();
  g_connections = 0;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (std::size_t cut; (cut = rest.find(kSeparator)) != std::string_view::npos;) {
    g_answers.push_back(rest.substr(0, cut));
    rest.remove_prefix(cut + kSeparator.size());
  }
  g_answers.push_back(rest);

  morvane::FormPostClientOptions options;
  options.max_body_bytes = std::size_t{1} << 20;
  options.redirect_body_wait = std::chrono::milliseconds(10);
  options.failure_body_wait = std::chrono::milliseconds(10);
  options.total_timeout = std::chrono::seconds(2);
  morvane::FormPostClient client(options);
  // Both socket paths: curl's own, and the one a PostCancel watches.
  morvane::PostCancel cancel;
  try {
    (void)client.PostForm("a=1&b=%E4%B8%AD", "http://127.0.0.1:8080/form?a=1", size % 2 == 0 ? nullptr : &cancel);
  } catch (const morvane::PostFailure&) {
    // A refused answer is a result too; any other exception ends the run as a crash.
  }
  CloseServerEnds();
  return 0;
}
