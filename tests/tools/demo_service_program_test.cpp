// morvane-demo-service as a program: its flags, its port, its signals, its home page.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "queries/query_dates.h"
#include "queries/route_and_day.h"
#include "query/query_cli.h"
#include "web/form_post_client.h"

// Starts the service binary as a child process and judges it from outside: by its first stdout
// line, its stderr, its exit status and its answers over HTTP. Tests pass port 0, read the address
// that the child prints, and then talk to that port through raw sockets or through the query
// command run in this process. A child that is still running when its test ends is killed and
// reaped by the destructor of its wrapper. The timed tests lean on a simulated clock that the
// service's flags set and speed up.
extern char** environ;

namespace morvane::demo {
namespace {

using namespace std::chrono_literals;

// Collects what arrives on fd until the writer closes it, a read fails or the total wait is used
// up. A complete first line that starts with "listening on" also ends it: the service keeps
// running and holds its pipe open, so waiting for the end of file would cost the whole wait.
std::string ReadAll(int fd, std::chrono::milliseconds wait) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A negative timeout would make poll wait without limit, so a deadline that has passed must
    // end the loop here. Less than a millisecond left is cut to 0 and ends it too.
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.find('\n') != std::string::npos && text.rfind("listening on", 0) == 0) break;
  }
  return text;
}

// The service binary in a child process, with its stdout and stderr in pipes.
class ServiceProcess final {
 public:
  // Takes args by value because argv needs writable strings that outlive the spawn call. The
  // binary's path goes in front, as argv[0] and as the file to run.
  explicit ServiceProcess(std::vector<std::string> args) {
    args.insert(args.begin(), MORVANE_DEMO_SERVICE_BINARY);
    int out[2];
    int err[2];
    // Close-on-exec keeps the four original pipe ends out of the service. The copies that dup2
    // makes as descriptors 1 and 2 do not inherit the flag, so they survive the exec. The parent
    // then closes its write ends, since otherwise a read would never see the end of file after the
    // child has gone.
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // posix_spawn returns its error number directly, so 0 means success.
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~ServiceProcess() {
    // A child that WaitForExit has reaped is left alone, because its pid may already belong to
    // another process. The check on pid_ matters as well: kill with -1 would signal every process
    // this user may signal.
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
    ::close(err_);
  }

  // "http://127.0.0.1:PORT" from its first line; empty when it did not start.
  std::string WaitForAddress() {
    const std::string line = ReadAll(out_, 10s);
    const std::string prefix = "listening on ";
    if (line.rfind(prefix, 0) != 0) return {};
    return line.substr(prefix.size(), line.find('\n') - prefix.size());
  }

  // Its exit status once it has ended within wait.
  std::optional<int> WaitForExit(std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // Death by a signal becomes 128 plus its number, as shells report it: SIGTERM, 15, gives
        // 143. An expected 0 therefore proves an orderly exit and not a kill by the signal.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
      }
      std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
  }

  // Returns at once after the child has ended, since its pipe is then at its end. With a running
  // child it may wait out the whole second.
  std::string Errors() { return ReadAll(err_, 1s); }
  std::string Output() { return ReadAll(out_, 1s); }
  void Signal(int number) { ::kill(pid_, number); }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  // Empty until the child has been reaped.
  std::optional<int> status_;
};

// Reads the digits after the last colon, so the one in "http:" does not matter. An empty address
// leaves stoi nothing to read and it throws, which fails the test.
int Port(const std::string& address) { return std::stoi(address.substr(address.rfind(':') + 1)); }

// The caller owns the returned descriptor and closes it. A failed connect is recorded as a test
// failure, but the descriptor is returned all the same.
int Connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

// Sends one request and gathers the answer until the peer closes, 2 seconds pass in silence, or
// the closing html tag arrives. The tag spares that silence on a connection that stays open.
// MSG_NOSIGNAL turns a write to a closed peer into a failed expectation, where SIGPIPE would end
// the whole test program.
std::string Exchange(int fd, const std::string& request) {
  EXPECT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  std::string answer;
  char buffer[8192];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 2000) <= 0) break;
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(got));
    if (answer.find("</html>") != std::string::npos) break;
  }
  return answer;
}

TEST(DemoServiceProgram, APortInUseIsRefusedWithAMessage) {
  ServiceProcess first({"--port", "0"});
  const std::string address = first.WaitForAddress();
  ASSERT_FALSE(address.empty());
  // The first service is still listening on the port it was given, so the second must fail to bind
  // it. Its status is 1, while the refused flags further down end with 2.
  ServiceProcess second({"--port", std::to_string(Port(address))});
  EXPECT_EQ(second.WaitForExit(10s), 1);
  const std::string errors = second.Errors();
  EXPECT_NE(errors.find("port " + std::to_string(Port(address)) + " on 127.0.0.1 is already in use"), std::string::npos)
      << errors;
}

TEST(DemoServiceProgram, TheHomePageSaysWhatItIs) {
  ServiceProcess service({"--port", "0"});
  const int port = Port(service.WaitForAddress());
  const int fd = Connect(port);
  const std::string answer = Exchange(fd, "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  ::close(fd);
  // A rfind that may match at position 0 alone is a test for a prefix.
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
  EXPECT_NE(answer.find("text/html"), std::string::npos);
  for (const char* part : {"morvane-demo-service", "simulated", "/TrainQuery/iframeLeftTicketByStation.jsp",
                           "/TrainQuery/iframeTicketPriceByStation.jsp", "/TrainQuery/iframeSellTicketStation.jsp",
                           "/lieche/checi.php"}) {
    EXPECT_NE(answer.find(part), std::string::npos) << part;
  }
}

// An idle client, before its first request and after one on a kept connection, does not hold
// the service up.
TEST(DemoServiceProgram, StopSignalsEndItAtOnceDespiteIdleConnections) {
  for (const int signal_number : {SIGTERM, SIGINT}) {
    ServiceProcess service({"--port", "0"});
    const int port = Port(service.WaitForAddress());
    ASSERT_GT(port, 0);
    const int silent = Connect(port);
    // This request carries no "Connection: close", so under HTTP/1.1 the connection stays open
    // after the answer.
    const int kept = Connect(port);
    const std::string answer =
        Exchange(kept, "POST /lieche/checi.php?checi=G1 HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u);
    // Gives the service time to go back to waiting on the kept connection before the signal comes.
    std::this_thread::sleep_for(100ms);
    service.Signal(signal_number);
    EXPECT_EQ(service.WaitForExit(500ms), 0) << signal_number;
    ::close(silent);
    ::close(kept);
  }
}

struct FlagCase {
  // Becomes the last part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* message;  // a part of stderr
};

class DemoServiceFlagTest : public ::testing::TestWithParam<FlagCase> {};

TEST_P(DemoServiceFlagTest, RefusesWithAMessage) {
  ServiceProcess service(GetParam().args);
  // A service that accepts the flags keeps running, and the nullopt it then yields is unequal to
  // any status, so the case fails.
  EXPECT_EQ(service.WaitForExit(5s), GetParam().status);
  const std::string errors = service.Errors();
  EXPECT_NE(errors.find(GetParam().message), std::string::npos) << errors;
}

// Port 0 keeps a case off the default port should its flag be accepted by mistake. 2031 is not a
// leap year, so February 29 does not exist in it. The missing value has to come last on the line,
// because any argument after it could be taken as the value.
INSTANTIATE_TEST_SUITE_P(
    Flags, DemoServiceFlagTest,
    ::testing::Values(
        FlagCase{"RemoteHostWithoutConsent", {"--host", "0.0.0.0", "--port", "0"}, 2, "add --allow-remote"},
        FlagCase{"NowWithoutMinutes", {"--now", "2031-05-01T08", "--port", "0"}, 2, "bad time"},
        FlagCase{"NowOnADayThatIsNot", {"--now", "2031-02-29T08:00", "--port", "0"}, 2, "bad time"},
        FlagCase{"NowTimeOfDayPastMidnight", {"--now", "24:00", "--port", "0"}, 2, "bad time"},
        FlagCase{"SaleOpensWithoutLeadingZero", {"--sale-opens", "8:00", "--port", "0"}, 2, "bad time of day"},
        FlagCase{"SaleOpensMissing", {"--port", "0", "--sale-opens"}, 2, "needs a value"},
        FlagCase{"NegativeSpeed", {"--speed", "-1", "--port", "0"}, 2, "bad speed"},
        FlagCase{"SpeedTooHigh", {"--speed", "100001", "--port", "0"}, 2, "bad speed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DemoServiceProgram, HelpListsEveryOptionWithItsDefault) {
  ServiceProcess service({"--help"});
  EXPECT_EQ(service.WaitForExit(5s), 0);
  // Help is asked for, so it is expected on stdout with status 0, unlike the refusals, which go to
  // stderr.
  const std::string help = service.Output();
  for (const char* part : {"--host HOST", "default 127.0.0.1", "--allow-remote", "--port PORT", "default 18080",
                           "0 takes a free port", "--now", "HH:MM today", "default: the time now", "--speed N",
                           "default 1", "--sale-opens HH:MM", "default 08:00", "--help"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part << "\n" << help;
  }
}

// A browser that opens a query path gets a page that says the path takes form posts.
TEST(DemoServiceProgram, AGetOfAPostPathSaysItTakesPosts) {
  ServiceProcess service({"--port", "0"});
  const int port = Port(service.WaitForAddress());
  for (const char* path : {"/TrainQuery/iframeLeftTicketByStation.jsp", "/TrainQuery/iframeTicketPriceByStation.jsp",
                           "/TrainQuery/iframeSellTicketStation.jsp", "/lieche/checi.php"}) {
    const int fd = Connect(port);
    const std::string answer = Exchange(fd, std::string("GET ") + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    ::close(fd);
    EXPECT_EQ(answer.rfind("HTTP/1.1 405", 0), 0u) << answer;
    EXPECT_NE(answer.find("Allow: POST"), std::string::npos) << answer;
    // The path must appear in the page itself, inside a code element, so a general refusal text
    // would not do.
    EXPECT_NE(answer.find(std::string(path) + "</code> answers form posts (POST)"), std::string::npos) << answer;
  }
}

// --now HH:MM is that time today in China, the client's today: at 07:59 the 14th day after it is
// refused, from the 08:00 opening it is sold.
TEST(DemoServiceProgram, TheLastDayGoesOnSaleAtTheOpening) {
  for (const auto& [now, sold] : {std::pair{"07:59", false}, std::pair{"08:00", true}}) {
    SCOPED_TRACE(now);
    // Taken before the service starts and compared again once it listens. If the date changed in
    // between, service and client could disagree on today, and the case is skipped.
    const CivilDate today = ChinaToday();
    ServiceProcess service({"--port", "0", "--now", now, "--speed", "0", "--sale-opens", "08:00"});
    const std::string address = service.WaitForAddress();
    ASSERT_FALSE(address.empty());
    if (ChinaToday() != today) GTEST_SKIP() << "midnight in China came while the service started";
    for (const int days : {0, 13, 14}) {
      std::ostringstream out;
      std::ostringstream err;
      const int status = cli::RunQueryCli({"tickets", "--service", address, "--date", IsoDate(AddDays(today, days)),
                                           "--from", "北京", "--to", "上海"},
                                          out, err, cli::CliContext{today, "/nonexistent"});
      // At 07:59 days 0 and 13 succeed and day 14 fails; at 08:00 all three succeed. Days 0 and 13
      // show that the opening time touches the last day alone.
      const bool expected = days < 14 || sold;
      EXPECT_EQ(status, expected ? 0 : 1) << days << ": " << err.str();
      EXPECT_EQ(out.str().find("G1(北京-上海)") != std::string::npos, expected) << days;
    }
  }
}

TEST(DemoServiceProgram, RemoteHostWithConsentWarns) {
  ServiceProcess service({"--host", "0.0.0.0", "--allow-remote", "--port", "0"});
  EXPECT_FALSE(service.WaitForAddress().empty());
  // The warning must not stop the service, which is why the address is checked first.
  EXPECT_NE(service.Errors().find("answers anyone who can reach it"), std::string::npos);
}

// A day of sales in a few seconds: seats sell, and some sold-out class comes back.
TEST(DemoServiceProgram, SeatsSellAndComeBackOnAFastClock) {
  ServiceProcess service({"--port", "0", "--now", "2031-05-02T06:00", "--speed", "30000"});
  const std::string address = service.WaitForAddress();
  ASSERT_FALSE(address.empty());
  // cell history per train and class
  std::map<std::string, std::vector<std::string>> history;
  const auto started = std::chrono::steady_clock::now();
  // The loop covers 3.2 s, or 96000 simulated seconds at this speed: a little under 27 hours from
  // 06:00.
  while (std::chrono::steady_clock::now() - started < 3200ms) {  // 30000 per minute: a day in 2.9 s
    std::ostringstream out;
    std::ostringstream err;
    const int status = cli::RunQueryCli(
        {"tickets", "--service", address, "--date", "2031-05-03", "--from", "石家庄", "--to", "太原"}, out, err,
        cli::CliContext{CivilDate{2031, 5, 2}, "/nonexistent"});
    ASSERT_EQ(status, 0) << err.str();
    std::istringstream lines(out.str());
    std::string line;
    // Drops the heading line, so that its cells do not enter the history.
    std::getline(lines, line);
    while (std::getline(lines, line)) {
      std::vector<std::string> cells;
      std::istringstream fields(line);
      for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
      // The seat cells start at index 6. A key is the train cell, a slash and the column number,
      // and its vector holds the values in the order they were sampled.
      for (std::size_t seat = 6; seat < cells.size(); ++seat) history[cells[0] + "/" + std::to_string(seat)].push_back(cells[seat]);
    }
    // A pause of 30 ms is 15 minutes on the simulated clock, so a class sold out for a shorter
    // time can slip between two samples.
    std::this_thread::sleep_for(30ms);
  }
  int changed = 0;
  int came_back = 0;
  for (const auto& [key, cells] : history) {
    // A history of 5, 无, 3 has three distinct values and counts as changed. It also counts as come
    // back, since 无 is followed by another value; the break counts each history once, however
    // often its seats return.
    if (std::set<std::string>(cells.begin(), cells.end()).size() > 1) ++changed;
    for (std::size_t i = 1; i < cells.size(); ++i) {
      if (cells[i - 1] == "无" && cells[i] != "无") {
        ++came_back;
        break;
      }
    }
  }
  EXPECT_GT(changed, 0);
  EXPECT_GT(came_back, 0);
}

}  // namespace
}  // namespace morvane::demo
