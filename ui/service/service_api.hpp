// ServiceApi: the interface's only client of the recordings service. Every call
// (a JSON request, an event stream, the addon release download, an upload) goes
// through request(), which adds the fixed headers and the bearer token, joins the
// path with the service root, sends through the fetch port and turns every
// failure into ApiError (the service answered outside 200 to 299) or
// NetworkError (no answer came, or a JSON answer ran past kMaxJsonAnswerBytes).
// Failures of the token operation, and a 2xx body that is not JSON on a JSON
// call, reach the caller as they are.
//
// It keeps no state between calls beyond its construction values: it caches
// nothing and retries nothing; calls may overlap freely. The token never appears
// in an error message. Loop thread only; the client must outlive its calls.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/async/cancel.hpp"
#include "ui/async/task.hpp"
#include "ui/ports/fetch.hpp"

namespace quillmark {

// What the headers say about this program; each is asked for again on every
// request, so the headers follow changes (the addon version once it is known).
struct ClientInfo {
  std::optional<std::string> app;
  std::optional<std::string> addon;
  std::optional<std::string> platform;  // "windows", "macos" or "linux"
};

// The stored bearer token, or none.
using TokenSource = std::function<Task<std::optional<std::string>>()>;
using ClientInfoSource = std::function<ClientInfo()>;

// Download progress: the bytes received so far and the total, when the answer
// gave one.
using DownloadProgress =
    std::function<void(std::int64_t received, std::optional<std::int64_t> total)>;

// The fields of an upload in the order they are sent; an absent value is left out.
using UploadFields = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The largest release package the service may send.
inline constexpr std::int64_t kMaxDownloadBytes = std::int64_t{256} << 20;
// The most a JSON answer may hold; a longer one breaks off as no answer.
inline constexpr std::size_t kMaxJsonAnswerBytes = std::size_t{4} << 20;
// The most of an error answer's body that is read; a longer one reads as empty.
inline constexpr std::size_t kMaxErrorBodyBytes = std::size_t{64} << 10;
// How far past its announced size a download is read on, so that a body a
// little longer than announced is refused by its exact size.
inline constexpr std::int64_t kDownloadSizeMargin = std::int64_t{1} << 20;

class ServiceApi {
 public:
  ServiceApi(std::string baseUrl, Fetch fetch, TokenSource token, ClientInfoSource info,
             std::string clientName = "Quillmark");

  // `path` resolved as a relative reference under the service root (a "/" is
  // added to the root first when it has none). Throws std::invalid_argument
  // when the result is not a URL.
  std::string url(std::string_view path) const;

  // The service root's origin: scheme, host and port.
  const std::string& origin() const { return origin_; }

  // Sends `details` (method, headers, body, abort token) to `target`: an
  // absolute URL when it begins with "http", else a path under the root. Gives
  // the answer, its body unread, when its status is 200 to 299.
  Task<FetchAnswer> request(std::string target, FetchRequest details, bool sendToken = true,
                            std::string accept = "application/json") const;

  // request(), then the body parsed as JSON.
  Task<nlohmann::json> json(std::string target, FetchRequest details, bool sendToken = true) const;

  // The endpoints. The JSON ones give the service's answer as it is.
  Task<nlohmann::json> deviceStart(std::string deviceName) const;
  Task<nlohmann::json> devicePoll(std::string deviceCode) const;
  // The answers of the event streams, to be read as server-sent events.
  Task<FetchAnswer> deviceEvents(std::string deviceCode, CancelToken abort) const;
  Task<FetchAnswer> appEvents(CancelToken abort, std::string lastEventId) const;
  Task<nlohmann::json> me() const;
  Task<nlohmann::json> setTester(bool on) const;
  Task<nlohmann::json> addonLatest(std::string game = "forever") const;
  // The release's bytes from `url` (relative to the root, or absolute on the
  // service's origin only), with progress reports when `progress` is given.
  // A body (or a Content-Length) that passes the announced size (when above 0)
  // by more than kDownloadSizeMargin, or passes kMaxDownloadBytes, fails with a
  // std::runtime_error that says so as soon as it does; one that ends within
  // the margin is given whole, for the caller's check of its size.
  Task<std::string> download(std::string url, DownloadProgress progress = {},
                             std::optional<std::int64_t> announcedSize = std::nullopt) const;
  // The cursor the service answers for the account's file or, with a character
  // that is not empty, for that character's, as it came; none when the service
  // holds nothing for it (404).
  Task<std::optional<nlohmann::json>> uploadCursors(std::string kind, std::string accountKey,
                                                    std::optional<std::string> character) const;
  Task<nlohmann::json> upload(UploadFields fields, std::string content,
                              std::string fileName = "Quillmark.lua") const;

 private:
  std::string root_;  // the service root, ending in "/"
  std::string origin_;
  Fetch fetch_;
  TokenSource token_;
  ClientInfoSource info_;
  std::string clientName_;
};

}  // namespace quillmark
