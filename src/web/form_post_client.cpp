#include "web/form_post_client.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "web/ascii_case.h"
#include "web/cookie_store.h"
#include "web/curl_library.h"
#include "web/text_primitives.h"

namespace morvane {

namespace {

// libcurl carries the bytes (connect, chunked decoding, reading until close). Redirects, cookies
// and what counts as a failure are decided here, because they differ from curl's own rules.

constexpr std::size_t kMaxHeadLine = 16384;
constexpr int kMaxRequests = 15;  // the first request and at most 14 redirects
constexpr std::string_view kUserAgent = "Mozilla/3.0 (compatible; Indy Library)";

PostFailureKind TransportFailureKind(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      return PostFailureKind::kUnreachable;
    case CURLE_OPERATION_TIMEDOUT:
      return PostFailureKind::kTimedOut;
    default:
      return PostFailureKind::kOther;
  }
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// url without a "user:password@" in front of its host, as browsers strip it from a Referer.
std::string WithoutUserPart(std::string_view url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::string(url);
  const std::size_t host_start = scheme_end + 3;
  const std::size_t authority_end = std::min(url.find_first_of("/?#", host_start), url.size());
  const std::size_t at = url.substr(0, authority_end).rfind('@');
  if (at == std::string_view::npos || at < host_start) return std::string(url);
  std::string plain(url.substr(0, host_start));
  plain += url.substr(at + 1);
  return plain;
}

struct UrlDeleter {
  void operator()(CURLU* url) const { Curl().url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

struct EasyDeleter {
  void operator()(CURL* easy) const { Curl().easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { Curl().slist_free_all(list); }
};

// One request target: the parsed URL and the parts the request needs.
struct Target {
  UrlHandle url;
  std::string host;  // as written in the URL
  std::string port;  // empty when the URL names none
  std::string path;  // without the query, for cookie matching
};

std::optional<std::string> UrlPart(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (Curl().url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) return std::nullopt;
  std::string value(text);
  Curl().free(text);
  return value;
}

[[noreturn]] void FailUrl(std::string_view url, CURLUcode code) {
  throw PostFailure("Invalid URL \"" + std::string(url) + "\": " + Curl().url_strerror(code));
}

// Completes a parsed URL into a Target, refusing every scheme but plain http. A user part is
// dropped: the exchange never carries credentials (curl would turn them into an Authorization
// header).
Target MakeTarget(UrlHandle url, std::string_view as_written) {
  Target target;
  for (const CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS}) {
    Curl().url_set(url.get(), part, nullptr, 0);
  }
  const std::string scheme = ToLowerAscii(UrlPart(url.get(), CURLUPART_SCHEME).value_or(""));
  if (scheme != "http") {
    throw PostFailure("Protocol \"" + scheme + "\" not supported (" + std::string(as_written) +
                      "): the client speaks plain http only");
  }
  target.host = UrlPart(url.get(), CURLUPART_HOST).value_or("");
  if (target.host.empty()) FailUrl(as_written, CURLUE_NO_HOST);
  target.port = UrlPart(url.get(), CURLUPART_PORT).value_or("");
  target.path = UrlPart(url.get(), CURLUPART_PATH).value_or("/");
  if (target.path.empty()) target.path.push_back('/');
  target.url = std::move(url);
  return target;
}

// The caller's URL is taken as built: its path keeps any dot segments and a blank stays a blank
// (encoding outside text is the job of the code that builds the URL).
Target ParseTarget(std::string_view text) {
  UrlHandle url(Curl().url());
  if (!url) throw PostFailure("Out of memory");
  const std::string owned(text);
  const CURLUcode code = Curl().url_set(url.get(), CURLUPART_URL, owned.c_str(),
                                      CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS | CURLU_ALLOW_SPACE);
  if (code != CURLUE_OK) FailUrl(text, code);
  return MakeTarget(std::move(url), text);
}

// Resolves a Location value against the address that answered with it.
Target ResolveTarget(const Target& base, std::string_view location) {
  UrlHandle url(Curl().url_dup(base.url.get()));
  if (!url) throw PostFailure("Out of memory");
  const std::string owned(location);
  const CURLUcode code = Curl().url_set(url.get(), CURLUPART_URL, owned.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (code != CURLUE_OK) FailUrl(location, code);
  return MakeTarget(std::move(url), location);
}

enum class Outcome { kSuccess, kRedirect, kFailure };

// State shared with curl's callbacks during one request.
struct Exchange {
  const FormPostClientOptions* options = nullptr;
  PostCancel* cancel = nullptr;
  CookieStore* cookies = nullptr;
  const Target* target = nullptr;

  bool expect_status = true;  // the next head line starts an answer (after a 1xx answer too)
  bool chunked = false;       // the body comes in chunks: only its last chunk ends it
  bool head_done = false;
  std::string status_line;
  int status = 0;
  std::optional<std::string> location;
  Outcome outcome = Outcome::kSuccess;

  std::optional<std::chrono::steady_clock::time_point> deadline;  // for a dropped body
  std::size_t declared_length = 0;  // the answer head's Content-Length, when it names one
  std::string body;
  std::string error;  // set when this code, not curl, ends the exchange

  bool PastDeadline() const { return deadline && std::chrono::steady_clock::now() >= *deadline; }
};

int StatusOf(std::string_view status_line) {
  // "HTTP/x.y NNN reason"
  const std::size_t space = status_line.find(' ');
  if (space == std::string_view::npos) return 0;
  const std::string_view code = Trim(status_line.substr(space + 1)).substr(0, 3);
  if (code.size() != 3 || !std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return 0;
  }
  return (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
}

void EndOfHead(Exchange& ex) {
  if (ex.status >= 100 && ex.status <= 199) {  // an interim answer: the real one follows
    ex.expect_status = true;
    ex.location.reset();
    return;
  }
  ex.head_done = true;
  const bool redirect_status = ex.status >= 300 && ex.status <= 399 && ex.status != 304;
  if (redirect_status || ex.location) {
    ex.outcome = Outcome::kRedirect;
    ex.deadline = std::chrono::steady_clock::now() + ex.options->redirect_body_wait;
  } else if (ex.status >= 200 && ex.status <= 299) {
    ex.outcome = Outcome::kSuccess;
  } else {
    ex.outcome = Outcome::kFailure;
    ex.deadline = std::chrono::steady_clock::now() + ex.options->failure_body_wait;
  }
}

// A Content-Length value as a size to make room for; 0 when it is not a plain number.
std::size_t DeclaredLength(std::string_view value) {
  std::size_t length = 0;
  if (value.empty() || value.size() > 18) return 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return 0;
    length = length * 10 + static_cast<std::size_t>(c - '0');
  }
  return length;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& ex = *static_cast<Exchange*>(user);
  const size_t bytes = size * count;
  if (ex.head_done) return bytes;  // trailers of a chunked body
  std::string_view line(data, bytes);
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  // The length of a head line counts its bytes without the line end.
  if (line.size() > kMaxHeadLine) {
    ex.error = "Maximum line length exceeded: a line of the answer's head is longer than " +
               std::to_string(kMaxHeadLine) + " bytes";
    return 0;
  }
  if (ex.expect_status) {
    ex.expect_status = false;
    ex.status_line = std::string(line);
    ex.status = StatusOf(line);
    ex.declared_length = 0;
    return bytes;
  }
  if (line.empty()) {
    if (ex.status >= 100 && ex.status <= 199) ex.chunked = false;  // an interim answer's head
    EndOfHead(ex);
    return bytes;
  }
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return bytes;
  const std::string_view name = Trim(line.substr(0, colon));
  const std::string_view value = Trim(line.substr(colon + 1));
  if (EqualsNoCaseAscii(name, "Set-Cookie") || EqualsNoCaseAscii(name, "Set-Cookie2")) {
    ex.cookies->Receive(value, ex.target->host, ex.target->path, CookieStore::Clock::now());
  } else if (EqualsNoCaseAscii(name, "Location") && !value.empty()) {
    ex.location = std::string(value);
  } else if (EqualsNoCaseAscii(name, "Transfer-Encoding") && ContainsNoCaseAscii(value, "chunked")) {
    ex.chunked = true;
  } else if (EqualsNoCaseAscii(name, "Content-Length")) {
    ex.declared_length = DeclaredLength(value);
  }
  return bytes;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto& ex = *static_cast<Exchange*>(user);
  const size_t bytes = size * count;
  if (ex.outcome != Outcome::kSuccess) return ex.PastDeadline() ? 0 : bytes;  // dropped
  if (ex.body.size() + bytes > ex.options->max_body_bytes) {
    ex.error = "Answer body larger than " + std::to_string(ex.options->max_body_bytes) + " bytes";
    return 0;
  }
  // Room for the whole declared body at once: a large answer is not copied as it grows. Memory
  // reserved but not yet written costs nothing, so a length the body never reaches is harmless.
  if (ex.body.empty() && !ex.chunked && ex.declared_length > bytes) {
    ex.body.reserve(std::min(ex.declared_length, ex.options->max_body_bytes));
  }
  ex.body.append(data, bytes);
  return bytes;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& ex = *static_cast<Exchange*>(user);
  return ex.PastDeadline() || (ex.cancel != nullptr && ex.cancel->IsCancelled()) ? 1 : 0;
}

// Sockets are opened and closed here so that a PostCancel can shut them down from its thread.
curl_socket_t OnOpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
  const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (fd < 0) return CURL_SOCKET_BAD;
  auto* cancel = static_cast<PostCancel*>(user);
  if (!cancel->Attach(fd)) {
    ::close(fd);
    return CURL_SOCKET_BAD;
  }
  return fd;
}

int OnCloseSocket(void* user, curl_socket_t fd) {
  static_cast<PostCancel*>(user)->Detach(fd);
  return ::close(fd);
}

struct Answer {
  bool redirect = false;
  std::string location;
  std::string body;
};

}  // namespace

class FormPostClient::Impl {
 public:
  explicit Impl(FormPostClientOptions options) : options_(options) {}

  const std::vector<std::string>& Peers() const { return peers_; }

  std::string PostForm(std::string_view body, std::string_view url, PostCancel* cancel) {
    const std::string payload(body);
    const std::string referer = WithoutUserPart(url);
    peers_.clear();
    Target target = ParseTarget(url);
    const auto deadline = std::chrono::steady_clock::now() + options_.total_timeout;
    for (int request = 1;; ++request) {
      if (cancel != nullptr && cancel->IsCancelled()) throw PostCancelled();
      std::chrono::milliseconds time_left{0};
      if (options_.total_timeout.count() > 0) {
        time_left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (time_left.count() <= 0) {
          throw PostFailure("No answer within " + std::to_string(options_.total_timeout.count()) + " ms",
                            PostFailureKind::kTimedOut);
        }
      }
      Answer answer = Send(target, payload, referer, cancel, time_left);
      if (!answer.redirect) {
        AnsiFromUtf8InPlace(answer.body);
        return std::move(answer.body);
      }
      if (request == kMaxRequests) return {};
      target = ResolveTarget(target, answer.location);
    }
  }

 private:
  Answer Send(const Target& target, const std::string& payload, const std::string& referer,
              PostCancel* cancel, std::chrono::milliseconds time_left) {
    std::unique_ptr<CURL, EasyDeleter> easy(Curl().easy_init());
    if (!easy) throw PostFailure("Out of memory");

    // curl puts a custom Host line first; the empty "Host:" entry removes its own, so the real
    // one below keeps its place in the order.
    std::string host = target.host;
    if (!target.port.empty() && target.port != "80") host += ":" + target.port;
    std::vector<std::string> lines = {
        "Host:",
        "Connection: keep-alive",
        "Content-Type: application/x-www-form-urlencoded",
        "Content-Length: " + std::to_string(payload.size()),
        "Host: " + host,
        "Accept: text/html, */*",
        "Referer: " + referer,
        "User-Agent: " + std::string(kUserAgent),
    };
    const std::string cookie =
        cookies_.CookieHeader(target.host, target.path, CookieStore::Clock::now());
    if (!cookie.empty()) lines.push_back("Cookie: " + cookie);
    lines.push_back("Expect:");
    curl_slist* raw_list = nullptr;
    for (const std::string& line : lines) {
      // Whatever a line's source, a CR, LF or other control character never goes out: it could
      // end the line and start one of someone else's choosing.
      if (HoldsAsciiControl(line)) {
        Curl().slist_free_all(raw_list);
        throw PostFailure("A request header would hold a control character");
      }
      curl_slist* next = Curl().slist_append(raw_list, line.c_str());
      if (next == nullptr) {
        Curl().slist_free_all(raw_list);
        throw PostFailure("Out of memory");
      }
      raw_list = next;
    }
    std::unique_ptr<curl_slist, ListDeleter> headers(raw_list);

    Exchange ex;
    ex.options = &options_;
    ex.cancel = cancel;
    ex.cookies = &cookies_;
    ex.target = &target;
    char error_buffer[CURL_ERROR_SIZE] = {};

    CURL* h = easy.get();
    // The parsed URL itself, so that curl sends its path as it stands instead of parsing the
    // text again.
    Curl().easy_setopt(h, CURLOPT_CURLU, target.url.get());
    Curl().easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
    Curl().easy_setopt(h, CURLOPT_DISALLOW_USERNAME_IN_URL, 1L);
    Curl().easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http");
    Curl().easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http");
    Curl().easy_setopt(h, CURLOPT_PROXY, "");
    Curl().easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    Curl().easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    Curl().easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    Curl().easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    Curl().easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    Curl().easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(payload.size()));
    Curl().easy_setopt(h, CURLOPT_POSTFIELDS, payload.c_str());
    Curl().easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    Curl().easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
    Curl().easy_setopt(h, CURLOPT_HEADERDATA, &ex);
    Curl().easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
    Curl().easy_setopt(h, CURLOPT_WRITEDATA, &ex);
    Curl().easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    Curl().easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    Curl().easy_setopt(h, CURLOPT_XFERINFODATA, &ex);
    Curl().easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
    if (time_left.count() > 0) Curl().easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(time_left.count()));
    if (cancel != nullptr) {
      Curl().easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &OnOpenSocket);
      Curl().easy_setopt(h, CURLOPT_OPENSOCKETDATA, cancel);
      Curl().easy_setopt(h, CURLOPT_CLOSESOCKETFUNCTION, &OnCloseSocket);
      Curl().easy_setopt(h, CURLOPT_CLOSESOCKETDATA, cancel);
    }

    const CURLcode code = Curl().easy_perform(h);
    char* peer = nullptr;
    if (Curl().easy_getinfo(h, CURLINFO_PRIMARY_IP, &peer) == CURLE_OK && peer != nullptr && *peer != '\0') {
      peers_.emplace_back(peer);
    }
    // A shut-down socket reads as the end of the answer or as a failure: the flag tells.
    if (cancel != nullptr && cancel->IsCancelled()) throw PostCancelled();

    if (!ex.error.empty()) throw PostFailure(ex.error);
    const auto transport_failure = [&] {
      return PostFailure(
          error_buffer[0] != '\0' ? std::string(error_buffer) : std::string(Curl().easy_strerror(code)),
          TransportFailureKind(code));
    };
    if (!ex.head_done) throw transport_failure();
    switch (ex.outcome) {
      case Outcome::kRedirect:
        // The body of a redirect is dropped, however its reading ended.
        if (!ex.location) throw PostFailure(ex.status_line, PostFailureKind::kStatus);
        return Answer{true, std::move(*ex.location), {}};
      case Outcome::kFailure:
        throw PostFailure(ex.status_line, PostFailureKind::kStatus);
      case Outcome::kSuccess:
        break;
    }
    // An answer cut short of its Content-Length ends with the bytes that came; a chunked answer
    // cut before its last chunk is a failure, never a shorter answer.
    if (code != CURLE_OK && (code != CURLE_PARTIAL_FILE || ex.chunked)) throw transport_failure();
    return Answer{false, {}, std::move(ex.body)};
  }

  FormPostClientOptions options_;
  CookieStore cookies_;
  std::vector<std::string> peers_;  // of the last PostForm
};

void PostCancel::Cancel() {
  const std::lock_guard lock(mutex_);
  cancelled_.store(true, std::memory_order_release);
  // The sockets stay open (curl closes them), so their numbers cannot be reused meanwhile.
  for (const int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
}

bool PostCancel::Attach(int socket) {
  const std::lock_guard lock(mutex_);
  if (IsCancelled()) return false;
  sockets_.push_back(socket);
  return true;
}

void PostCancel::Detach(int socket) {
  const std::lock_guard lock(mutex_);
  std::erase(sockets_, socket);
}

FormPostClient::FormPostClient() : FormPostClient(FormPostClientOptions{}) {}

FormPostClient::FormPostClient(FormPostClientOptions options)
    : impl_(std::make_unique<Impl>(options)) {}

FormPostClient::~FormPostClient() = default;

std::string FormPostClient::PostForm(std::string_view body, std::string_view url, PostCancel* cancel) {
  return impl_->PostForm(body, url, cancel);
}

std::vector<std::string> FormPostClient::LastPeers() const { return impl_->Peers(); }

}  // namespace morvane
