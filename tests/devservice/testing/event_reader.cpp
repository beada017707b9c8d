/*
 * Implements EventReader as one request sent on a background thread through httplib's streaming
 * callbacks. The response handler records the status, the content receiver appends each chunk to
 * text_, and the thread sets ended_ when send returns. Every change happens under mutex_ and
 * notifies changed_, which the wait methods sleep on for at most kLongestWait. The destructor
 * stops the client to break off a stream that never ends, then joins the thread.
 */
#include "tests/devservice/testing/event_reader.hpp"

#include <chrono>

namespace quillmark::devservice::testing {
namespace {

constexpr std::chrono::seconds kLongestWait{5};

}  // namespace

EventReader::EventReader(int port, const std::string& path, httplib::Headers headers,
                         const std::string& body)
    : client_("127.0.0.1", port) {
  // Far longer than any wait, so a quiet stream is not cut off while a test waits on it.
  client_.set_read_timeout(30, 0);
  httplib::Request request;
  request.method = body.empty() ? "GET" : "POST";
  request.path = path;
  request.headers = std::move(headers);
  request.headers.emplace("Accept", "text/event-stream");
  if (!body.empty()) {
    request.body = body;
    request.headers.emplace("Content-Type", "application/json");
  }
  request.response_handler = [this](const httplib::Response& response) {
    std::lock_guard lock(mutex_);
    status_ = response.status;
    changed_.notify_all();
    return true;
  };
  request.content_receiver = [this](const char* data, std::size_t length, std::uint64_t,
                                    std::uint64_t) {
    std::lock_guard lock(mutex_);
    text_.append(data, length);
    changed_.notify_all();
    return true;
  };
  thread_ = std::thread([this, request = std::move(request)]() mutable {
    httplib::Response response;
    httplib::Error error = httplib::Error::Success;
    client_.send(request, response, error);
    std::lock_guard lock(mutex_);
    // The handler sets the status if headers arrived; otherwise it comes from the finished
    // response, or is 0 on a failed connection.
    if (status_ < 0) status_ = error == httplib::Error::Success ? response.status : 0;
    ended_ = true;
    changed_.notify_all();
  });
}

EventReader::~EventReader() {
  client_.stop();
  thread_.join();
}

template <typename Done>
bool EventReader::waitUntil(Done done) {
  std::unique_lock lock(mutex_);
  // With a predicate, wait_for returns the predicate's value, so false after 5 seconds without it.
  return changed_.wait_for(lock, kLongestWait, done);
}

int EventReader::status() {
  // The wait's result is ignored: with no answer yet, the status is still -1.
  waitUntil([this] { return status_ >= 0; });
  std::lock_guard lock(mutex_);
  return status_;
}

bool EventReader::waitFor(const std::string& needle, int times) {
  return waitUntil([&] {
    int found = 0;
    // Searching again from at + 1 counts overlapping matches: "aa" occurs twice in "aaa".
    for (auto at = text_.find(needle); at != std::string::npos; at = text_.find(needle, at + 1)) {
      ++found;
    }
    return found >= times;
  });
}

bool EventReader::waitForEnd() {
  return waitUntil([this] { return ended_; });
}

std::string EventReader::text() const {
  std::lock_guard lock(mutex_);
  return text_;
}

}  // namespace quillmark::devservice::testing
