#include "platform/curl_request.hpp"

#include <csignal>
#include <mutex>
#include <stdexcept>
#include <string_view>

#include "ui/text/text_case.hpp"

namespace quillmark {

namespace {

// RFC 9110 token characters.
bool isTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!isTokenChar(c)) return false;
  }
  return true;
}

bool safeValue(std::string_view value) {
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool hasHeader(const HttpHeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (toLowerText(key) == toLowerText(name)) return true;
  }
  return false;
}

}  // namespace

void initCurl() {
  static std::once_flag once;
  std::call_once(once, [] {
    // A peer that closes its end makes a write raise SIGPIPE, which would end
    // the process; libcurl cannot keep it away from TLS writes on every thread.
    std::signal(SIGPIPE, SIG_IGN);
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      throw std::runtime_error("the HTTP client cannot start");
    }
  });
}

CurlRequest::CurlRequest(const std::string& url, const HttpRequest& request,
                         const HttpLimits& limits) {
  initCurl();
  easy_ = curl_easy_init();
  if (easy_ == nullptr) throw std::runtime_error("the HTTP client cannot start a request");
  try {
    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_ERRORBUFFER, error_);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    // A proxy's own "200 Connection established" is not the service's answer.
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // libcurl would send the request again on a new connection when a reused
    // one closes before answering, though the server may have acted on it.
    set(CURLOPT_PREREQFUNCTION, &CurlRequest::beforeSending);
    set(CURLOPT_PREREQDATA, this);
    setMethodAndBody(request);
    setHeaders(request);
    setLimits(request, limits);
  } catch (...) {
    release();
    throw;
  }
}

CurlRequest::~CurlRequest() { release(); }

void CurlRequest::check(CURLcode code) {
  if (code != CURLE_OK) {
    throw std::runtime_error(std::string("the HTTP client cannot be set up: ") +
                             curl_easy_strerror(code));
  }
}

// libcurl calls it each time it is about to send the request; only the first goes.
int CurlRequest::beforeSending(void* self, char*, char*, int, int) {
  auto& request = *static_cast<CurlRequest*>(self);
  if (request.sent_) {
    request.resendRefused_ = true;
    return CURL_PREREQFUNC_ABORT;
  }
  request.sent_ = true;
  return CURL_PREREQFUNC_OK;
}

void CurlRequest::release() {
  if (easy_ != nullptr) curl_easy_cleanup(easy_);
  if (mime_ != nullptr) curl_mime_free(mime_);
  if (headers_ != nullptr) curl_slist_free_all(headers_);
  easy_ = nullptr;
  mime_ = nullptr;
  headers_ = nullptr;
}

void CurlRequest::setMethodAndBody(const HttpRequest& request) {
  const std::string& method = request.method;
  if (!isToken(method)) throw std::invalid_argument("invalid HTTP method: " + method);
  if (const auto* text = std::get_if<std::string>(&request.body)) {
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(text->size()));
    set(CURLOPT_COPYPOSTFIELDS, text->data());
  } else if (const auto* parts = std::get_if<MultipartForm>(&request.body)) {
    mime_ = curl_mime_init(easy_);
    for (const FormPart& part : *parts) {
      curl_mimepart* mimePart = curl_mime_addpart(mime_);
      if (mimePart == nullptr) throw std::runtime_error("the HTTP client ran out of memory");
      check(curl_mime_name(mimePart, part.name.c_str()));
      check(curl_mime_data(mimePart, part.value.data(), part.value.size()));
      if (part.fileName) check(curl_mime_filename(mimePart, part.fileName->c_str()));
      if (part.contentType) check(curl_mime_type(mimePart, part.contentType->c_str()));
    }
    set(CURLOPT_MIMEPOST, mime_);
  } else if (method == "GET") {
    set(CURLOPT_HTTPGET, 1L);
    return;
  } else if (method == "HEAD") {
    set(CURLOPT_NOBODY, 1L);
    return;
  } else {
    // An empty body, so that the request says "Content-Length: 0".
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    set(CURLOPT_COPYPOSTFIELDS, "");
  }
  if (method != "POST") set(CURLOPT_CUSTOMREQUEST, method.c_str());
}

void CurlRequest::setLimits(const HttpRequest& request, const HttpLimits& limits) {
  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectMs));
  // Less than one byte a second, as libcurl measures it, counts as none.
  set(CURLOPT_LOW_SPEED_LIMIT, 1L);
  set(CURLOPT_LOW_SPEED_TIME, limits.silenceSeconds);
  if (request.bounded) set(CURLOPT_TIMEOUT_MS, static_cast<long>(limits.wholeMs));
}

void CurlRequest::setHeaders(const HttpRequest& request) {
  auto append = [this](const std::string& line) {
    curl_slist* list = curl_slist_append(headers_, line.c_str());
    if (list == nullptr) throw std::runtime_error("the HTTP client ran out of memory");
    headers_ = list;
  };
  for (const auto& [name, value] : request.headers) {
    // The value is left out of the message: it may be a secret.
    if (!isToken(name) || !safeValue(value))
      throw std::invalid_argument("invalid HTTP header: " + name);
    // "Name;" is libcurl's way to send a header with an empty value.
    append(value.empty() ? name + ";" : name + ": " + value);
  }
  bool typed = hasHeader(request.headers, "Content-Type");
  if (!typed && std::holds_alternative<std::string>(request.body)) {
    append("Content-Type: text/plain;charset=UTF-8");
  } else if (!typed && std::holds_alternative<std::monostate>(request.body)) {
    append("Content-Type:");  // libcurl would otherwise name a form type for an empty POST
  }
  // No "Expect: 100-continue": a server that ignores it would hold each upload a second.
  if (!hasHeader(request.headers, "Expect")) append("Expect:");
  set(CURLOPT_HTTPHEADER, headers_);
}

std::string CurlRequest::failureText(CURLcode code) const {
  if (resendRefused_) return "the connection broke off before an answer came";
  return error_[0] != '\0' ? std::string(error_) : std::string(curl_easy_strerror(code));
}

}  // namespace quillmark
