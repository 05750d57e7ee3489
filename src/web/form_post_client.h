#pragma once

// The form POST client: one per window, each with its own cookie store.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// What kind of failure a failed exchange was, for a message in the user's words.
enum class PostFailureKind {
  kOther,        // the client's own or the connection's trouble after it was made
  kUnreachable,  // no connection: the host not found, or nothing listening
  kTimedOut,     // no whole answer within the time limit
  kStatus,       // the server answered with a failure status
};

// A failed exchange. what() is the failure's text: the status line for a status failure,
// otherwise the network or client error.
class PostFailure final : public std::runtime_error {
 public:
  explicit PostFailure(const std::string& what, PostFailureKind kind = PostFailureKind::kOther)
      : std::runtime_error(what), kind_(kind) {}
  explicit PostFailure(const char* what, PostFailureKind kind = PostFailureKind::kOther)
      : std::runtime_error(what), kind_(kind) {}
  PostFailureKind Kind() const { return kind_; }

 private:
  PostFailureKind kind_;
};

// An exchange that the caller ended through its PostCancel. Not a failure of the service: the
// caller asked for it, so nothing is reported.
class PostCancelled final : public std::runtime_error {
 public:
  PostCancelled() : std::runtime_error("Request cancelled") {}
};

// Lets another thread end a running PostForm at once: Cancel shuts the connection's socket down,
// so the transfer does not wait for the next poll to notice, and PostForm throws PostCancelled.
class PostCancel final {
 public:
  void Cancel();
  bool IsCancelled() const { return cancelled_.load(std::memory_order_acquire); }

  // For the client: a socket it opened, or false when cancelled already (the socket is not
  // kept then); and a socket it is about to close.
  bool Attach(int socket);
  void Detach(int socket);

 private:
  std::mutex mutex_;
  std::atomic<bool> cancelled_{false};
  std::vector<int> sockets_;  // connection attempts in flight
};

// Limits of one client. The defaults are the program's; tests inject smaller ones.
struct FormPostClientOptions {
  // A successful answer's body above this size fails the exchange instead of exhausting memory.
  std::size_t max_body_bytes = std::size_t{256} << 20;
  // How long the dropped body of a redirect, and of a failure status, is read at most.
  std::chrono::milliseconds redirect_body_wait{4000};
  std::chrono::milliseconds failure_body_wait{2000};
  // How long one PostForm may take in all, redirects included, so that a service that drips its
  // answer cannot hold the caller for ever; zero waits as long as the server keeps the
  // connection open.
  std::chrono::milliseconds total_timeout{120'000};
};

class FormPostClient final {
 public:
  FormPostClient();
  explicit FormPostClient(FormPostClientOptions options);
  ~FormPostClient();
  FormPostClient(const FormPostClient&) = delete;
  FormPostClient& operator=(const FormPostClient&) = delete;

  // Posts body to url (http only) and returns the answer body decoded from UTF-8 into working
  // text. Throws PostFailure, or PostCancelled once cancel (when given) is cancelled; the client
  // stays usable afterwards.
  std::string PostForm(std::string_view body, std::string_view url, PostCancel* cancel = nullptr);

  // The numeric addresses that the last PostForm connected to, one per request that reached a
  // host, redirects included, in order: where the exchange really went, whatever the URL named.
  // For the thread that posts.
  std::vector<std::string> LastPeers() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace morvane
