#pragma once

// A local stand-in for the railway ticket query service, serving generated answers over HTTP.

#include <memory>
#include <string>

namespace morvane::demo {

class DemoService final {
 public:
  DemoService();
  ~DemoService();
  DemoService(const DemoService&) = delete;
  DemoService& operator=(const DemoService&) = delete;

  // Binds host:port (port 0 takes any free port) and serves on a background thread.
  // Returns the bound port; throws std::runtime_error when it cannot bind or is already started.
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
