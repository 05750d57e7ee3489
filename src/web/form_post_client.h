#pragma once

// The form POST client: one per window, each with its own cookie store.

#include <chrono>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace morvane {

// A failed exchange. what() is the failure's text: the status line for a status failure,
// otherwise the network or client error.
class PostFailure final : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Limits of one client. The defaults are the program's; tests inject smaller ones.
struct FormPostClientOptions {
  // A successful answer's body above this size fails the exchange instead of exhausting memory.
  std::size_t max_body_bytes = std::size_t{256} << 20;
  // How long the dropped body of a redirect, and of a failure status, is read at most.
  std::chrono::milliseconds redirect_body_wait{4000};
  std::chrono::milliseconds failure_body_wait{2000};
};

class FormPostClient final {
 public:
  FormPostClient();
  explicit FormPostClient(FormPostClientOptions options);
  ~FormPostClient();
  FormPostClient(const FormPostClient&) = delete;
  FormPostClient& operator=(const FormPostClient&) = delete;

  // Posts body to url (http only) and returns the answer body decoded from UTF-8 into working
  // text. Throws PostFailure; the client stays usable afterwards.
  std::string PostForm(std::string_view body, std::string_view url);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace morvane
