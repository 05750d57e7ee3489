/*
 * Opens libcurl at run time and hands out its functions through one shared table. The first call
 * to Curl runs Load, which opens the library, binds every function by name and then runs curl's
 * global set-up. A failure at any of these steps is kept as text, which Curl throws as a
 * PostFailure.
 */
#include "web/curl_library.h"

#include <dlfcn.h>

#include <string>

#include "web/form_post_client.h"

namespace morvane {
namespace {

// The library's run-time name: the soname it has kept since version 7.16.
constexpr const char* kLibraryName = "libcurl.so.4";

// Function is deduced from the table's field, so the cast takes its signature from curl's own
// header. Missing names are collected, so one message lists them all.
template <typename Function>
void Bind(void* library, const char* name, Function& function, std::string& missing) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  if (function == nullptr) missing += missing.empty() ? name : std::string(", ") + name;
}

// Either the bound functions or why they are not there.
struct Loaded {
  CurlLibrary functions{};
  std::string problem;
};

Loaded Load() {
  Loaded loaded;
  // RTLD_NOW makes unresolved symbols fail here rather than in the middle of a request.
  void* library = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);  // never closed: used to the end
  if (library == nullptr) {
    const char* error = ::dlerror();
    loaded.problem = std::string("libcurl could not be loaded (") + (error != nullptr ? error : kLibraryName) + ")";
    return loaded;
  }
  CurlLibrary& f = loaded.functions;
  std::string missing;
  Bind(library, "curl_global_init", f.global_init, missing);
  Bind(library, "curl_easy_init", f.easy_init, missing);
  Bind(library, "curl_easy_setopt", f.easy_setopt, missing);
  Bind(library, "curl_easy_perform", f.easy_perform, missing);
  Bind(library, "curl_easy_getinfo", f.easy_getinfo, missing);
  Bind(library, "curl_easy_cleanup", f.easy_cleanup, missing);
  Bind(library, "curl_easy_strerror", f.easy_strerror, missing);
  Bind(library, "curl_slist_append", f.slist_append, missing);
  Bind(library, "curl_slist_free_all", f.slist_free_all, missing);
  Bind(library, "curl_url", f.url, missing);
  Bind(library, "curl_url_dup", f.url_dup, missing);
  Bind(library, "curl_url_get", f.url_get, missing);
  Bind(library, "curl_url_set", f.url_set, missing);
  Bind(library, "curl_url_cleanup", f.url_cleanup, missing);
  Bind(library, "curl_url_strerror", f.url_strerror, missing);
  Bind(library, "curl_free", f.free, missing);
  // Returning here keeps global_init from being called through a null pointer.
  if (!missing.empty()) {
    loaded.problem = std::string(kLibraryName) + " lacks " + missing;
    return loaded;
  }
  if (f.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) loaded.problem = "libcurl could not be set up";
  return loaded;
}

}  // namespace

const CurlLibrary& Curl() {
  static const Loaded loaded = Load();  // thread-safe, and once: curl_global_init is not
  // Load returns its problem instead of throwing, because a static whose initialiser throws is
  // initialised again at the next call. As it is, a failed load is not retried and later calls
  // throw the same text.
  if (!loaded.problem.empty()) throw PostFailure(loaded.problem);
  return loaded.functions;
}

}  // namespace morvane
