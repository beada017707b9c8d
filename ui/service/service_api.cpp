#include "ui/service/service_api.hpp"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "ui/async/error_text.hpp"
#include "ui/service/answer_rules.hpp"
#include "ui/service/errors.hpp"
#include "ui/text/text_case.hpp"
#include "ui/text/url.hpp"

namespace quillmark {

namespace {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Sets `name` to `value`, in place of every field of that name in any letter case.
void setHeader(HeaderList& headers, std::string_view name, std::string value) {
  const std::string key = toLowerText(name);
  std::erase_if(headers, [&key](const auto& field) { return toLowerText(field.first) == key; });
  headers.emplace_back(std::string(name), std::move(value));
}

FetchRequest jsonRequest(std::string method, const nlohmann::json& body, CancelToken abort = {}) {
  FetchRequest request;
  request.method = std::move(method);
  request.headers = {{"Content-Type", "application/json"}};
  request.body = body.dump();
  request.abort = std::move(abort);
  return request;
}

// Reading on in an answer: a body that breaks off (the connection dropped, the
// request was cancelled) or runs past its bound means that no whole answer came.
template <typename T>
Task<T> answerPart(Task<T> reading) {
  try {
    co_return co_await reading;
  } catch (...) {
    throw NetworkError(errorText(std::current_exception()));
  }
}

// Content-Length when it is a number greater than 0.
std::optional<std::int64_t> totalOf(const FetchHeaders& headers) {
  std::optional<std::string> length = headers.get("Content-Length");
  if (!length) return std::nullopt;
  std::string_view digits = *length;
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
  if (digits.empty() || digits.size() > 18) return std::nullopt;
  std::int64_t total = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    total = total * 10 + (c - '0');
  }
  if (total <= 0) return std::nullopt;
  return total;
}

// The most bytes a download may hold: a margin past the release's announced
// size when it has one, and never more than a release package may be.
struct DownloadBound {
  std::int64_t bytes;
  std::optional<std::int64_t> announced;  // the size the bound comes from
};

DownloadBound downloadBound(std::optional<std::int64_t> announced) {
  if (announced && *announced > 0 && *announced < kMaxDownloadBytes) {
    return {std::min(*announced + kDownloadSizeMargin, kMaxDownloadBytes), *announced};
  }
  return {kMaxDownloadBytes, std::nullopt};
}

[[noreturn]] void tooLarge(const DownloadBound& bound, const CancelSource& reading) {
  reading.cancel();  // no need for the rest of the body
  if (bound.announced) {
    throw std::runtime_error("The download is larger than the " + std::to_string(*bound.announced) +
                             " bytes the service announced.");
  }
  throw std::runtime_error("The download is larger than the " +
                           std::to_string(kMaxDownloadBytes >> 20) + " MiB a release may have.");
}

// The body, refused as soon as it passes the bound, so that an endless or
// oversized answer is never held whole.
Task<std::string> boundedBodyOf(FetchAnswer answer, DownloadProgress progress,
                                std::optional<std::int64_t> announced, CancelSource reading) {
  if (!answer.body) co_return std::string();
  const DownloadBound bound = downloadBound(announced);
  const std::optional<std::int64_t> total = totalOf(answer.headers);
  if (total && *total > bound.bytes) tooLarge(bound, reading);
  if (progress) progress(0, total);
  std::string bytes;
  while (std::optional<std::string> chunk = co_await answerPart(answer.nextChunk())) {
    if (static_cast<std::int64_t>(chunk->size()) >
        bound.bytes - static_cast<std::int64_t>(bytes.size())) {
      tooLarge(bound, reading);
    }
    bytes += *chunk;
    if (progress) progress(static_cast<std::int64_t>(bytes.size()), total);
  }
  co_return bytes;
}

}  // namespace

ServiceApi::ServiceApi(std::string baseUrl, Fetch fetch, TokenSource token, ClientInfoSource info,
                       std::string clientName)
    : root_(baseUrl.ends_with('/') ? std::move(baseUrl) : std::move(baseUrl) + "/"),
      origin_(urlOrigin(root_).value_or("")),
      fetch_(std::move(fetch)),
      token_(std::move(token)),
      info_(std::move(info)),
      clientName_(std::move(clientName)) {}

std::string ServiceApi::url(std::string_view path) const {
  std::optional<std::string> joined = resolveUrl(root_, path);
  if (!joined) throw std::invalid_argument("not a URL under the service: " + std::string(path));
  return *joined;
}

Task<FetchAnswer> ServiceApi::request(std::string target, FetchRequest details, bool sendToken,
                                      std::string accept) const {
  HeaderList headers = std::move(details.headers);
  setHeader(headers, "Accept", std::move(accept));
  setHeader(headers, "X-Client", clientName_);
  const ClientInfo info = info_();
  const std::pair<std::string_view, const std::optional<std::string>&> described[] = {
      {"X-Quillmark-App", info.app},
      {"X-Quillmark-Addon", info.addon},
      {"X-Quillmark-Platform", info.platform},
  };
  for (const auto& [name, value] : described) {
    std::string cleaned = cleanHeaderValue(value.value_or(""));
    if (!cleaned.empty()) setHeader(headers, name, std::move(cleaned));
  }
  if (sendToken) {
    // A failing vault fails the call as it is: that is no answer of the service.
    std::optional<std::string> token = co_await token_();
    if (token && !token->empty()) setHeader(headers, "Authorization", "Bearer " + *token);
  }
  details.headers = std::move(headers);

  std::string address = target.starts_with("http") ? std::move(target) : url(target);
  FetchAnswer answer;
  try {
    answer = co_await fetch_(std::move(address), std::move(details));
  } catch (...) {
    throw NetworkError(errorText(std::current_exception()));
  }
  if (answer.ok()) co_return answer;

  nlohmann::json body = nlohmann::json::object();
  try {
    body = errorBodyOf(co_await answer.bytes(kMaxErrorBodyBytes));
  } catch (...) {
    // An error body that breaks off, or runs on too long, reads like an empty one.
  }
  std::optional<std::string> standing;
  if (answer.status == 403) standing = standingOf403(body);
  throw ApiError(answer.status, failureMessage(answer.status, answer.statusText, body), standing);
}

Task<nlohmann::json> ServiceApi::json(std::string target, FetchRequest details,
                                      bool sendToken) const {
  FetchAnswer answer = co_await request(std::move(target), std::move(details), sendToken);
  std::string text = co_await answerPart(answer.text(kMaxJsonAnswerBytes));
  // Not JSON: the parser's error, neither of the service's kinds.
  co_return nlohmann::json::parse(text);
}

Task<nlohmann::json> ServiceApi::deviceStart(std::string deviceName) const {
  return json("api/device/start", jsonRequest("POST", {{"deviceName", std::move(deviceName)}}),
              false);
}

Task<nlohmann::json> ServiceApi::devicePoll(std::string deviceCode) const {
  return json("api/device/poll", jsonRequest("POST", {{"deviceCode", std::move(deviceCode)}}),
              false);
}

Task<FetchAnswer> ServiceApi::deviceEvents(std::string deviceCode, CancelToken abort) const {
  FetchRequest details =
      jsonRequest("POST", {{"deviceCode", std::move(deviceCode)}}, std::move(abort));
  details.bounded = false;  // a stream, ended by its own silence limit
  return request("api/events/device", std::move(details), false, "text/event-stream");
}

Task<FetchAnswer> ServiceApi::appEvents(CancelToken abort, std::string lastEventId) const {
  FetchRequest details;
  details.abort = std::move(abort);
  details.bounded = false;
  if (!lastEventId.empty()) details.headers.emplace_back("Last-Event-ID", std::move(lastEventId));
  return request("api/events/app", std::move(details), true, "text/event-stream");
}

Task<nlohmann::json> ServiceApi::me() const { return json("api/me", FetchRequest()); }

Task<nlohmann::json> ServiceApi::setTester(bool on) const {
  return json("api/me/tester", jsonRequest("PUT", {{"tester", on}}));
}

Task<nlohmann::json> ServiceApi::addonLatest(std::string game) const {
  // The game key goes in as it is: the program's keys need no encoding.
  return json(game == "forever" ? "api/addon/latest" : "api/addon/latest?game=" + game,
              FetchRequest(), false);
}

Task<std::string> ServiceApi::download(std::string url, DownloadProgress progress,
                                       std::optional<std::int64_t> announcedSize) const {
  std::optional<std::string> resolved = resolveUrl(root_, url);
  std::optional<std::string> from = resolved ? urlOrigin(*resolved) : std::nullopt;
  if (!from || *from != origin_) {
    throw std::runtime_error("Refusing to download from " + from.value_or(url) +
                             ", which is not the recordings service.");
  }
  CancelSource reading;
  FetchRequest details;
  details.abort = reading.token();
  details.bounded = false;  // as long as it takes, within its size bound
  FetchAnswer answer = co_await request(*resolved, std::move(details), false);
  co_return co_await boundedBodyOf(std::move(answer), std::move(progress), announcedSize,
                                   std::move(reading));
}

Task<std::optional<nlohmann::json>> ServiceApi::uploadCursors(
    std::string kind, std::string accountKey, std::optional<std::string> character) const {
  std::vector<std::pair<std::string, std::string>> fields{{"kind", std::move(kind)},
                                                          {"accountKey", std::move(accountKey)}};
  if (character && !character->empty()) fields.emplace_back("character", std::move(*character));
  FetchRequest details;
  nlohmann::json cursor;
  try {
    cursor = co_await json("api/uploads/cursors?" + formEncode(fields), std::move(details));
  } catch (const ApiError& error) {
    if (error.status() != 404) throw;
    co_return std::nullopt;  // the service holds nothing for it yet
  }
  co_return cursor;
}

Task<nlohmann::json> ServiceApi::upload(UploadFields fields, std::string content,
                                        std::string fileName) const {
  MultipartForm form;
  form.push_back({"file", std::move(content), std::move(fileName), "text/plain"});
  for (auto& [name, value] : fields) {
    if (value) form.push_back({std::move(name), std::move(*value), std::nullopt, std::nullopt});
  }
  FetchRequest details;
  details.method = "POST";
  details.body = std::move(form);
  return json("api/uploads", std::move(details));
}

}  // namespace quillmark
