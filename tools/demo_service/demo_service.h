#pragma once

// A local stand-in for the railway ticket query service, serving the simulated railway's answers
// over HTTP.

#include <memory>
#include <string>

#include "demo_service/service_clock.h"

namespace morvane::demo {

class DemoService final {
 public:
  // Local time at real speed.
  DemoService();
  explicit DemoService(ServiceClock clock);
  ~DemoService();
  DemoService(const DemoService&) = delete;
  DemoService& operator=(const DemoService&) = delete;

  // Binds host:port (port 0 takes any free port) and serves on a background thread.
  // Returns the bound port; throws std::runtime_error when it cannot bind (saying so when another
  // socket holds the port) or is already started.
  int Start(const std::string& host, int port);

  // Stops serving and waits for the background thread; harmless when not started.
  void Stop();

  // "http://HOST:PORT" of the running service, without a trailing slash; empty when stopped.
  std::string BaseUrl() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace morvane::demo
