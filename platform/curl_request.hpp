// A libcurl easy handle set up for one request, together with what libcurl reads
// from while the request runs: the header list and the multipart form. Peers and
// host names are verified over TLS, only http and https are spoken, and no
// redirect is followed: a 3xx is an answer like any other. A request goes out
// at most once: libcurl's own resend on a fresh connection, when a reused one
// closes before any answer, is refused, since the server may have acted on the
// first copy; the request then fails as one that got no answer. It runs under
// the time limits it is given (HttpLimits).
//
// Used by one thread at a time; it may be built on one and run on another.
#pragma once

#include <curl/curl.h>

#include <string>

#include "platform/http_request.hpp"

namespace quillmark {

// Sets libcurl up for the process, once; every user of libcurl calls it first.
void initCurl();

class CurlRequest {
 public:
  // Throws std::invalid_argument for a header that could break the request (a
  // name that is not a token, a value with a line break or NUL), and
  // std::runtime_error when libcurl refuses a setting.
  CurlRequest(const std::string& url, const HttpRequest& request, const HttpLimits& limits);
  CurlRequest(const CurlRequest&) = delete;
  CurlRequest& operator=(const CurlRequest&) = delete;
  ~CurlRequest();

  CURL* easy() const { return easy_; }

  // Sets one more libcurl option; throws std::runtime_error when libcurl refuses it.
  template <typename Value>
  void set(CURLoption option, Value value) {
    check(curl_easy_setopt(easy_, option, value));
  }

  // libcurl's description of why the transfer ended with `code`.
  std::string failureText(CURLcode code) const;

 private:
  static void check(CURLcode code);
  static int beforeSending(void* self, char*, char*, int, int);
  void setMethodAndBody(const HttpRequest& request);
  void setLimits(const HttpRequest& request, const HttpLimits& limits);
  void setHeaders(const HttpRequest& request);
  void release();

  CURL* easy_ = nullptr;
  curl_slist* headers_ = nullptr;
  curl_mime* mime_ = nullptr;
  char error_[CURL_ERROR_SIZE] = {};
  bool sent_ = false;
  bool resendRefused_ = false;
};

}  // namespace quillmark
