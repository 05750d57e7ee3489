#include "demo_service/demo_service.h"

#include <httplib.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "demo_service/demo_routes.h"

namespace morvane::demo {

namespace {

constexpr const char* kHtmlUtf8 = "text/html; charset=utf-8";

// Fields of the URL query and of the body; a name in both keeps the body's value.
std::optional<FormFields> RequestFields(const httplib::Request& request) {
  auto fields = ParseFormFields(request.body);
  if (!fields) return std::nullopt;
  const std::size_t question = request.target.find('?');
  if (question != std::string::npos) {
    auto query = ParseFormFields(std::string_view(request.target).substr(question + 1));
    if (!query) return std::nullopt;
    fields->merge(*query);
  }
  return fields;
}

void Answer(const httplib::Request& request, httplib::Response& response) {
  const DemoRoute* route = FindDemoRoute(request.path);
  if (route == nullptr) {
    response.status = 404;
    response.set_content("<html><body>404 Not Found</body></html>", kHtmlUtf8);
    return;
  }
  const auto fields = RequestFields(request);
  response.set_content(fields ? route->answer(*fields) : std::string("no"), kHtmlUtf8);
}

}  // namespace

class DemoService::Impl final {
 public:
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  std::string host;
  int port = 0;
};

DemoService::DemoService() : impl_(std::make_unique<Impl>()) {}

DemoService::~DemoService() { Stop(); }

int DemoService::Start(const std::string& host, int port) {
  if (impl_->server) throw std::runtime_error("demo service already started");
  auto server = std::make_unique<httplib::Server>();
  server->Post(".*", &Answer);

  int bound = port;
  if (port == 0) {
    bound = server->bind_to_any_port(host);
    if (bound <= 0) throw std::runtime_error("cannot bind a free port on " + host);
  } else if (!server->bind_to_port(host, port)) {
    throw std::runtime_error("cannot bind " + host + ":" + std::to_string(port));
  }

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
