#pragma once

// libcurl, loaded at the first request instead of when the program starts: it brings some thirty
// libraries (TLS, Kerberos, LDAP, SSH) whose loading and constructors cost start-up more than
// everything else the window does, and a plain-HTTP client uses none of them until it posts.

#include <curl/curl.h>

namespace morvane {

// The functions of libcurl this program calls, under their names without "curl_".
struct CurlLibrary {
  decltype(&::curl_global_init) global_init;
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_perform) easy_perform;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
  decltype(&::curl_url) url;
  decltype(&::curl_url_dup) url_dup;
  decltype(&::curl_url_get) url_get;
  decltype(&::curl_url_set) url_set;
  decltype(&::curl_url_cleanup) url_cleanup;
  decltype(&::curl_url_strerror) url_strerror;
  decltype(&::curl_free) free;
};

// Loads libcurl once (thread-safe) and runs its global set-up. Throws PostFailure, with what
// went wrong, when it cannot be loaded.
const CurlLibrary& Curl();

}  // namespace morvane
