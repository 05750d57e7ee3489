// morvane-demo-service: serves the demo ticket service until SIGINT or SIGTERM.

#include <arpa/inet.h>
#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "demo_service/demo_service.h"
#include "demo_service/service_clock.h"
#include "queries/ticket_service.h"

namespace {

// Turns the command line into Options, starts a DemoService with them and then only waits for a
// stop signal, while the service answers on its own background thread. The order in main matters:
// arguments are checked before anything is opened, and the signals are blocked before the service
// exists. The process exits with 2 for bad arguments, 1 when the service cannot start, and 0 after
// a signal or for --help and --version.
constexpr std::string_view kUsage =
    "usage: morvane-demo-service [--host HOST [--allow-remote]] [--port PORT]\n"
    "                            [--now [YYYY-MM-DDT]HH:MM] [--speed N] [--sale-opens HH:MM]\n"
    "  --host HOST        address to listen on (default 127.0.0.1)\n"
    "  --allow-remote     allow a HOST beyond the loopback addresses (default: loopback only)\n"
    "  --port PORT        port to listen on (default 18080; 0 takes a free port)\n"
    "  --now TIME         start the service's clock at this time in China: HH:MM today, or\n"
    "                     YYYY-MM-DDTHH:MM (default: the time now)\n"
    "  --speed N          run the clock N simulated minutes per real minute (0 to 100000,\n"
    "                     default 1; 0 stops it)\n"
    "  --sale-opens HH:MM the time of day in China the day 14 days after today goes on sale;\n"
    "                     before it the service sells today and the 13 days after it\n"
    "                     (default 08:00)\n"
    "  --help             show this text\n"
    "  --version          show the version\n"
    "All answers are simulated: a made-up railway over the program's station list.\n";

// The initial values hold for every argument not given; now stays empty without --now, and the
// clock is handed that empty value.
struct Options {
  std::string host = "127.0.0.1";
  int port = morvane::kDefaultServicePort;
  bool allow_remote = false;
  std::optional<morvane::demo::ClockMinute> now;
  int speed = 1;
  int sale_opens = morvane::demo::kDefaultSaleOpens;
};

// The whole text must be one decimal number within low to high: "80x" fails because parsing ends
// before the x, and "-1" parses but falls below a low of 0. On failure number keeps its old value.
bool ParseNumber(std::string_view text, int low, int high, int& number) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return false;
  if (value < low || value > high) return false;
  number = value;
  return true;
}

// 127.0.0.0/8, ::1 and localhost reach no one but this machine.
bool IsLoopback(const std::string& host) {
  if (host == "localhost" || host == "::1" || host == "[::1]") return true;
  in_addr address{};
  return ::inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

bool ParsePort(std::string_view text, int& port) { return ParseNumber(text, 0, 65535, port); }

// False with a message on stderr for bad arguments.
bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      std::cout << kUsage;
      std::exit(0);
    }
    if (arg == "--version") {
      std::cout << "morvane-demo-service " MORVANE_VERSION "\n";
      std::exit(0);
    }
    // Checked once for every option with a value, so that each argv[++i] below stays inside the
    // array.
    const bool takes_value = arg == "--host" || arg == "--port" || arg == "--now" || arg == "--speed" ||
                             arg == "--sale-opens";
    if (takes_value && i + 1 >= argc) {
      std::cerr << "morvane-demo-service: " << arg << " needs a value\n" << kUsage;
      return false;
    }
    if (arg == "--host") {
      options.host = argv[++i];
      if (options.host.empty()) {
        std::cerr << "morvane-demo-service: empty host\n" << kUsage;
        return false;
      }
    } else if (arg == "--port") {
      const std::string_view value = argv[++i];
      if (!ParsePort(value, options.port)) {
        std::cerr << "morvane-demo-service: bad port \"" << value << "\"\n" << kUsage;
        return false;
      }
    } else if (arg == "--allow-remote") {
      options.allow_remote = true;
    } else if (arg == "--now") {
      const std::string_view value = argv[++i];
      // The full date form is tried first, and a bare HH:MM then replaces the result. If neither
      // fits, now is left empty, which the check below reports.
      options.now = morvane::demo::ParseClockMinute(value);
      if (const auto time_of_day = morvane::demo::ParseTimeOfDay(value)) {
        // Today in China, as the client counts its days, at that time.
        options.now = morvane::demo::MinuteOf(morvane::demo::DateOf(morvane::demo::ChinaMinuteNow()), *time_of_day);
      }
      if (!options.now) {
        std::cerr << "morvane-demo-service: bad time \"" << value << "\" (give HH:MM or YYYY-MM-DDTHH:MM)\n"
                  << kUsage;
        return false;
      }
    } else if (arg == "--sale-opens") {
      const std::string_view value = argv[++i];
      const auto opens = morvane::demo::ParseTimeOfDay(value);
      if (!opens) {
        std::cerr << "morvane-demo-service: bad time of day \"" << value << "\" (give HH:MM)\n" << kUsage;
        return false;
      }
      options.sale_opens = *opens;
    } else if (arg == "--speed") {
      const std::string_view value = argv[++i];
      if (!ParseNumber(value, 0, morvane::demo::kMaxClockSpeed, options.speed)) {
        std::cerr << "morvane-demo-service: bad speed \"" << value << "\"\n" << kUsage;
        return false;
      }
    } else {
      std::cerr << "morvane-demo-service: unknown argument \"" << arg << "\"\n" << kUsage;
      return false;
    }
  }
  // Checked only after the loop, so --allow-remote may stand before or after --host, and a
  // repeated --host is judged by its last value.
  if (!IsLoopback(options.host)) {
    if (!options.allow_remote) {
      std::cerr << "morvane-demo-service: " << options.host
                << " is not a loopback address: add --allow-remote to answer other machines\n";
      return false;
    }
    std::cerr << "morvane-demo-service: warning: listening on " << options.host
              << ", the service answers anyone who can reach it\n";
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return 2;

  // Block the stop signals before the server threads start, so that only sigwait sees them. A
  // shell may start background jobs with SIGINT ignored, which would discard it unseen.
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  // New threads inherit this mask. A signal that arrives while the service is still starting stays
  // pending until sigwait takes it, so an early stop request is not lost.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  morvane::demo::DemoService service(morvane::demo::ServiceClock(options.now, options.speed, options.sale_opens));
  try {
    service.Start(options.host, options.port);
  } catch (const std::exception& failure) {
    std::cerr << "morvane-demo-service: " << failure.what() << '\n';
    return 1;
  }
  // With --port 0 this line tells which port was taken. std::endl flushes it at once, so a script
  // reading through a pipe need not wait for the process to end.
  std::cout << "listening on " << service.BaseUrl() << std::endl;

  int received = 0;
  // Either signal ends the wait; which one it was makes no difference to the shutdown.
  sigwait(&stop_signals, &received);
  service.Stop();
  return 0;
}
