#include "platform/updater/update_download.hpp"

#include "platform/curl_request.hpp"

#include <stdexcept>

namespace quillmark {

namespace {

struct Receiving {
  CURL* easy;
  std::size_t limit;
  const std::atomic<bool>& stop;
  std::string body;
  bool tooLarge = false;
};

long statusOf(CURL* easy) {
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

bool isSuccess(long status) { return status >= 200 && status <= 299; }

std::size_t onBytes(char* data, std::size_t, std::size_t size, void* user) {
  auto& receiving = *static_cast<Receiving*>(user);
  // Ends the transfer: only the status counts, and an error page may never end.
  if (!isSuccess(statusOf(receiving.easy))) return 0;
  curl_off_t announced = -1;
  curl_easy_getinfo(receiving.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  // A body announced as too large is refused before any of it is held.
  if (announced > static_cast<curl_off_t>(receiving.limit) ||
      size > receiving.limit - receiving.body.size()) {
    receiving.tooLarge = true;
    return 0;  // ends the transfer
  }
  // One block of the announced size, rather than growing through copies.
  if (receiving.body.empty() && announced > 0) {
    receiving.body.reserve(static_cast<std::size_t>(announced));
  }
  receiving.body.append(data, size);
  return size;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Receiving*>(user)->stop.load() ? 1 : 0;
}

}  // namespace

std::string downloadBytes(const std::string& url, const DownloadBounds& bounds,
                          const std::atomic<bool>& stop) {
  HttpRequest get;
  get.bounded = bounds.wholeLimited;
  CurlRequest request(url, get, bounds.times);
  CURL* easy = request.easy();
  const std::size_t limit = bounds.bytes;
  Receiving receiving{easy, limit, stop, {}};
  request.set(CURLOPT_WRITEFUNCTION, &onBytes);
  request.set(CURLOPT_WRITEDATA, &receiving);
  request.set(CURLOPT_NOPROGRESS, 0L);
  request.set(CURLOPT_XFERINFOFUNCTION, &onProgress);
  request.set(CURLOPT_XFERINFODATA, &receiving);

  CURLcode code = curl_easy_perform(easy);
  long status = statusOf(easy);
  const std::string prefix = "cannot download " + url + ": ";
  if (receiving.tooLarge) {
    throw std::runtime_error(prefix + "it is larger than " + std::to_string(limit) + " bytes");
  }
  if (code == CURLE_ABORTED_BY_CALLBACK) throw std::runtime_error(prefix + "the updater stopped");
  // Also when its body was cut off above, or never came.
  if (status != 0 && !isSuccess(status)) {
    throw std::runtime_error(prefix + "the server answered with status " + std::to_string(status));
  }
  if (code != CURLE_OK) throw std::runtime_error(prefix + request.failureText(code));
  return std::move(receiving.body);
}

}  // namespace quillmark
