// morvane-demo-service: serves the demo ticket service until SIGINT or SIGTERM.

#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "demo_service/demo_service.h"
#include "queries/ticket_service.h"

namespace {

constexpr std::string_view kUsage = "usage: morvane-demo-service [--host HOST] [--port PORT]\n";

struct Options {
  std::string host = "127.0.0.1";
  int port = morvane::kDefaultServicePort;
};

bool ParsePort(std::string_view text, int& port) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return false;
  if (value < 0 || value > 65535) return false;
  port = value;
  return true;
}

// False with a message on stderr for bad arguments.
bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      std::cout << kUsage;
      std::exit(0);
    }
    if ((arg == "--host" || arg == "--port") && i + 1 >= argc) {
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
    } else {
      std::cerr << "morvane-demo-service: unknown argument \"" << arg << "\"\n" << kUsage;
      return false;
    }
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
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  morvane::demo::DemoService service;
  try {
    service.Start(options.host, options.port);
  } catch (const std::exception& failure) {
    std::cerr << "morvane-demo-service: " << failure.what() << '\n';
    return 1;
  }
  std::cout << "listening on " << service.BaseUrl() << std::endl;

  int received = 0;
  sigwait(&stop_signals, &received);
  service.Stop();
  return 0;
}
