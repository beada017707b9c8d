/*
 * Runs HTTP requests on one worker thread through a libcurl multi handle and hands their heads and
 * body chunks to handlers on the loop thread. fetch() checks the grant, builds a CurlRequest whose
 * header and write callbacks feed an HttpTransfer, and queues it to HttpEngine. The loop thread
 * reaches the worker only through that command queue, woken by curl_multi_wakeup. The callbacks
 * and finish() store the head, held bytes and failure under the transfer's mutex and keep at most
 * one pump posted. pump() runs the answer handler once, then each pending read handler.
 * HttpExchange::end() marks the transfer ended so no handler runs again, and stops it on the
 * worker if it is running.
 */
#include "platform/http_service.hpp"

#include <curl/curl.h>

#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/curl_request.hpp"
#include "platform/mutex.hpp"

namespace quillmark {

namespace detail {

namespace {

// Body bytes held for a reader before the transfer pauses.
constexpr std::size_t kHeldBytesLimit = std::size_t{1} << 20;
// How long the worker sleeps when nothing happens; a wake-up cuts it short.
constexpr int kIdleWaitMs = 1000;

}  // namespace

// One request, shared by the loop thread, the worker and the callbacks posted
// between them.
struct HttpTransfer : std::enable_shared_from_this<HttpTransfer> {
  HttpTransfer(Loop& theLoop, const AccessGuard& theGuard, std::weak_ptr<HttpEngine> theEngine)
      : loop(theLoop), guard(theGuard), engine(std::move(theEngine)) {}

  Loop& loop;
  const AccessGuard& guard;
  // Weak, so a transfer outliving the service does not keep the engine and its worker alive; stop
  // and resume are skipped once the engine is gone.
  const std::weak_ptr<HttpEngine> engine;
  std::unique_ptr<CurlRequest> request;  // set before the worker sees the transfer
  HeadReader headReader;                 // worker only

  Mutex mutex;
  std::optional<HttpHead> head GUARDED_BY(mutex);
  std::string held GUARDED_BY(mutex);  // body bytes not read yet
  bool paused GUARDED_BY(mutex) = false;
  bool finished GUARDED_BY(mutex) = false;
  std::exception_ptr failure GUARDED_BY(mutex);
  // True from the moment a pump is posted until it runs, so a burst of body chunks posts one pump
  // rather than one per chunk.
  bool pumpPosted GUARDED_BY(mutex) = false;
  // Set by end(); from then on pump() and read() do nothing.
  bool ended GUARDED_BY(mutex) = false;
  // Set when the answer handler has been taken; every later pump serves reads instead.
  bool answered GUARDED_BY(mutex) = false;
  HttpService::AnswerHandler onAnswer GUARDED_BY(mutex);
  HttpExchange::ReadHandler onRead GUARDED_BY(mutex);

  // Loop thread only.
  bool started = false;

  // The head has come with a status that carries no body.
  bool bodyless() const REQUIRES(mutex) { return head && !head->hasBody; }

  // Gives whether the caller must post a pump.
  bool claimPump() REQUIRES(mutex) {
    if (pumpPosted) return false;
    pumpPosted = true;
    return true;
  }
};

void pump(const std::shared_ptr<HttpTransfer>& transfer);

void postPump(const std::shared_ptr<HttpTransfer>& transfer) {
  // The lambda holds a shared_ptr, so the transfer lives at least until its pump has run.
  transfer->loop.post([transfer] { pump(transfer); });
}

// The worker thread and libcurl's multi handle that runs every transfer.
class HttpEngine {
 public:
  HttpEngine() {
    initCurl();
    multi_ = curl_multi_init();
    if (multi_ == nullptr) throw std::runtime_error("the HTTP client cannot start");
    if (curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS,
                          HttpService::kConnectionsPerHost) != CURLM_OK) {
      curl_multi_cleanup(multi_);
      throw std::runtime_error("the HTTP client cannot start");
    }
    // Started last: when the multi handle cannot be made or set up, the constructor throws before
    // any thread exists.
    worker_ = std::thread([this] { run(); });
  }

  HttpEngine(const HttpEngine&) = delete;
  HttpEngine& operator=(const HttpEngine&) = delete;

  ~HttpEngine() {
    {
      MutexLock lock(mutex_);
      // Set under the lock, then the worker is woken, so its next turn sees it and leaves instead
      // of waiting out kIdleWaitMs.
      stopping_ = true;
    }
    curl_multi_wakeup(multi_);
    worker_.join();
    // Commands queued after the worker's last turn are dropped unapplied, releasing their
    // transfers.
    commands_.clear();
    curl_multi_cleanup(multi_);
  }

  void start(std::shared_ptr<HttpTransfer> transfer) {
    command(Action::Start, std::move(transfer));
  }
  void stop(std::shared_ptr<HttpTransfer> transfer) { command(Action::Stop, std::move(transfer)); }
  void resume(std::shared_ptr<HttpTransfer> transfer) {
    command(Action::Resume, std::move(transfer));
  }

 private:
  enum class Action { Start, Stop, Resume };

  void command(Action action, std::shared_ptr<HttpTransfer> transfer) {
    {
      MutexLock lock(mutex_);
      commands_.emplace_back(action, std::move(transfer));
    }
    // The wake-up cuts the worker's curl_multi_poll short, so the command is applied without
    // waiting up to kIdleWaitMs.
    curl_multi_wakeup(multi_);
  }

  void run() {
    for (;;) {
      std::vector<std::pair<Action, std::shared_ptr<HttpTransfer>>> commands;
      {
        MutexLock lock(mutex_);
        if (stopping_) break;
        // Swapped out under the lock, so apply() and libcurl run without holding mutex_; commands
        // queued meanwhile wait for the next turn.
        commands.swap(commands_);
      }
      for (auto& [action, transfer] : commands) apply(action, std::move(transfer));
      int active = 0;
      // The header and write callbacks run inside this call, on the worker.
      curl_multi_perform(multi_, &active);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg == CURLMSG_DONE) finish(message->easy_handle, message->data.result);
      }
      curl_multi_poll(multi_, nullptr, 0, kIdleWaitMs, nullptr);
    }
    // Handles still running are detached before the multi handle is cleaned up; they get no
    // finish() here, and the service's destructor fails them through failStopped.
    for (auto& [easy, transfer] : running_) curl_multi_remove_handle(multi_, easy);
    running_.clear();
  }

  void apply(Action action, std::shared_ptr<HttpTransfer> transfer) {
    CURL* easy = transfer->request->easy();
    switch (action) {
      case Action::Start:
        // When the multi handle refuses the easy handle, the transfer finishes at once with a
        // failure instead of never answering.
        if (curl_multi_add_handle(multi_, easy) == CURLM_OK) {
          running_.emplace(easy, std::move(transfer));
        } else {
          finish(std::move(transfer), CURLE_FAILED_INIT);
        }
        break;
      case Action::Stop:
        // A stop for a transfer already finished finds nothing in running_ and does nothing.
        if (running_.erase(easy) > 0) curl_multi_remove_handle(multi_, easy);
        break;
      case Action::Resume:
        // libcurl then delivers again the chunk onBodyBytes refused; a resume for a transfer no
        // longer running is ignored.
        if (running_.contains(easy)) curl_easy_pause(easy, CURLPAUSE_CONT);
        break;
    }
  }

  void finish(CURL* easy, CURLcode code) {
    auto it = running_.find(easy);
    // A transfer already removed by a Stop command is not finished a second time.
    if (it == running_.end()) return;
    std::shared_ptr<HttpTransfer> transfer = std::move(it->second);
    running_.erase(it);
    curl_multi_remove_handle(multi_, easy);
    finish(std::move(transfer), code);
  }

  static void finish(std::shared_ptr<HttpTransfer> transfer, CURLcode code) {
    bool post = false;
    {
      MutexLock lock(transfer->mutex);
      transfer->finished = true;
      // A body that came with a status that has none was refused on purpose.
      if (code != CURLE_OK && !transfer->bodyless()) {
        transfer->failure =
            std::make_exception_ptr(std::runtime_error(transfer->request->failureText(code)));
      } else if (!transfer->head) {
        transfer->failure =
            std::make_exception_ptr(std::runtime_error("the connection closed without an answer"));
      }
      post = transfer->claimPump();
    }
    if (post) postPump(transfer);
  }

  CURLM* multi_ = nullptr;
  Mutex mutex_;
  std::vector<std::pair<Action, std::shared_ptr<HttpTransfer>>> commands_ GUARDED_BY(mutex_);
  bool stopping_ GUARDED_BY(mutex_) = false;
  std::unordered_map<CURL*, std::shared_ptr<HttpTransfer>> running_;  // worker only
  std::thread worker_;
};

namespace {

size_t onHeaderLine(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<HttpTransfer*>(user);
  size_t length = size * count;
  // Every header line comes here, interim answers' and trailers included; only the line completing
  // the final head publishes it and posts a pump.
  if (transfer->headReader.take(std::string_view(data, length))) {
    bool post = false;
    {
      MutexLock lock(transfer->mutex);
      transfer->head = transfer->headReader.head();
      post = transfer->claimPump();
    }
    if (post) postPump(transfer->shared_from_this());
  }
  // Returning the full length keeps the transfer going.
  return length;
}

size_t onBodyBytes(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<HttpTransfer*>(user);
  size_t length = size * count;
  bool post = false;
  {
    MutexLock lock(transfer->mutex);
    // Returning less than the length makes libcurl end the transfer with an error code, which
    // finish() does not turn into a failure because the head is bodyless.
    if (transfer->bodyless()) return 0;  // ends the transfer: no body is read for this status
    // Checked before appending, so held may pass the limit by one chunk: at 1 MiB minus one byte a
    // 16 KiB chunk is still taken, and the next one pauses.
    if (transfer->held.size() >= kHeldBytesLimit) {
      transfer->paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    transfer->held.append(data, length);
    post = transfer->claimPump();
  }
  if (post) postPump(transfer->shared_from_this());
  return length;
}

}  // namespace

// Hands what has come to the handler waiting for it. Loop thread.
void pump(const std::shared_ptr<HttpTransfer>& transfer) {
  MutexLock lock(transfer->mutex);
  // Cleared first, so a callback arriving while this pump runs posts a new one.
  transfer->pumpPosted = false;
  if (transfer->ended) return;

  if (!transfer->answered) {
    // Nothing to hand over yet: neither a head nor a failure has come.
    if (!transfer->head && !transfer->finished) return;
    transfer->answered = true;
    HttpService::AnswerHandler handler = std::move(transfer->onAnswer);
    transfer->onAnswer = nullptr;
    std::optional<HttpHead> head = transfer->head;
    std::exception_ptr failure = transfer->failure;
    // Handlers run without the lock, so they may call read() or cancel(), which take the same
    // mutex.
    lock.unlock();
    if (head) {
      // A head that came counts as the answer even when the transfer later failed; that failure
      // reaches the next read.
      handler(nullptr, std::move(*head));
    } else {
      handler(failure, HttpHead{});
    }
    return;
  }

  if (!transfer->onRead) return;
  std::optional<std::string> chunk;
  std::exception_ptr failure;
  bool resume = false;
  if (!transfer->held.empty()) {
    chunk = std::move(transfer->held);
    transfer->held.clear();
    // The transfer is resumed only if a chunk was refused, and only once held has been emptied.
    resume = transfer->paused;
    transfer->paused = false;
  } else if (transfer->bodyless()) {
    // The end, at once.
  } else if (transfer->finished) {
    // Null when the transfer finished cleanly, so the empty chunk then marks the body's end;
    // otherwise it is the broken connection.
    failure = transfer->failure;
  } else {
    return;  // more is on its way
  }
  HttpExchange::ReadHandler handler = std::move(transfer->onRead);
  transfer->onRead = nullptr;
  lock.unlock();
  if (resume) {
    // Resumed before the handler runs, so bytes can flow while the reader works on this chunk.
    if (auto engine = transfer->engine.lock()) engine->resume(transfer);
  }
  handler(failure, std::move(chunk));
}

// The service is gone and its worker stopped: what has not finished fails, and
// what waits for it hears so now. Loop thread.
void failStopped(const std::shared_ptr<HttpTransfer>& transfer) {
  {
    MutexLock lock(transfer->mutex);
    // A finished transfer keeps its own result; pump() then hands it to whichever handler still
    // waits.
    if (!transfer->finished) {
      transfer->finished = true;
      transfer->failure =
          std::make_exception_ptr(std::runtime_error("the HTTP client has stopped"));
    }
  }
  pump(transfer);
}

}  // namespace detail

HttpExchange::HttpExchange(std::shared_ptr<detail::HttpTransfer> transfer)
    : transfer_(std::move(transfer)) {}

HttpExchange& HttpExchange::operator=(HttpExchange&& other) noexcept {
  if (this != &other) {
    // The exchange being replaced is ended first, so none of its handlers run afterwards.
    end();
    transfer_ = std::move(other.transfer_);
  }
  return *this;
}

HttpExchange::~HttpExchange() { end(); }

void HttpExchange::read(ReadHandler onRead) {
  detail::HttpTransfer& transfer = *transfer_;
  try {
    transfer.guard.checkCommand(commands::kFetchReadBody);
  } catch (...) {
    // A refused read still answers through the loop, never within read(), and not at all once the
    // exchange has ended.
    transfer.loop.post(
        [transfer = transfer_, onRead = std::move(onRead), failure = std::current_exception()] {
          bool ended = false;
          {
            MutexLock lock(transfer->mutex);
            ended = transfer->ended;
          }
          if (!ended) onRead(failure, std::nullopt);
        });
    return;
  }
  bool post = false;
  {
    MutexLock lock(transfer.mutex);
    if (transfer.ended) return;
    transfer.onRead = std::move(onRead);
    post = transfer.claimPump();
  }
  if (post) detail::postPump(transfer_);
}

void HttpExchange::cancel() {
  if (!transfer_) return;
  bool answered = false;
  {
    MutexLock lock(transfer_->mutex);
    answered = transfer_->answered;
  }
  // Checked before end(), so a refused cancel throws and leaves the request running.
  transfer_->guard.checkCommand(answered ? commands::kFetchCancelBody : commands::kFetchCancel);
  end();
}

void HttpExchange::end() {
  if (!transfer_) return;
  HttpService::AnswerHandler onAnswer;
  ReadHandler onRead;
  bool stop = false;
  {
    MutexLock lock(transfer_->mutex);
    if (transfer_->ended) return;
    transfer_->ended = true;
    // The handlers are moved out under the lock and destroyed when these locals go, after the lock
    // is released.
    onAnswer = std::move(transfer_->onAnswer);
    onRead = std::move(transfer_->onRead);
    // started is false for a request refused in fetch(), which never reached the worker; a
    // finished one is already off the multi handle.
    stop = transfer_->started && !transfer_->finished;
  }
  if (stop) {
    if (auto engine = transfer_->engine.lock()) engine->stop(transfer_);
  }
}

HttpService::HttpService(Loop& loop, const AccessGuard& guard, HttpLimits limits)
    : loop_(loop),
      guard_(guard),
      limits_(limits),
      engine_(std::make_shared<detail::HttpEngine>()) {}

HttpService::~HttpService() {
  // The worker stops first, so that nothing reaches a transfer from it any more.
  engine_.reset();
  for (const std::weak_ptr<detail::HttpTransfer>& made : transfers_) {
    if (std::shared_ptr<detail::HttpTransfer> transfer = made.lock()) detail::failStopped(transfer);
  }
}

HttpExchange HttpService::fetch(const std::string& url, const HttpRequest& request,
                                AnswerHandler onAnswer) {
  auto transfer = std::make_shared<detail::HttpTransfer>(loop_, guard_, engine_);
  {
    MutexLock lock(transfer->mutex);
    transfer->onAnswer = std::move(onAnswer);
  }
  // Expired entries are pruned on each fetch, so the list does not keep one entry per request ever
  // made.
  std::erase_if(transfers_, [](const auto& made) { return made.expired(); });
  transfers_.push_back(transfer);
  try {
    guard_.checkUrl(commands::kFetch, url);
    guard_.checkCommand(commands::kFetchSend);
    transfer->request = std::make_unique<CurlRequest>(url, request, limits_);
    transfer->request->set(CURLOPT_HEADERFUNCTION, detail::onHeaderLine);
    transfer->request->set(CURLOPT_HEADERDATA, transfer.get());
    transfer->request->set(CURLOPT_WRITEFUNCTION, detail::onBodyBytes);
    transfer->request->set(CURLOPT_WRITEDATA, transfer.get());
  } catch (...) {
    // Refused or malformed: it fails later, like a request that got no answer.
    {
      MutexLock lock(transfer->mutex);
      transfer->finished = true;
      transfer->failure = std::current_exception();
      // Set by hand because nothing else can post a pump for this transfer yet; that pump gives
      // the failure to onAnswer.
      transfer->pumpPosted = true;
    }
    detail::postPump(transfer);
    return HttpExchange(transfer);
  }
  // Marked before queueing, so end() from now on also stops it on the worker.
  transfer->started = true;
  engine_->start(transfer);
  return HttpExchange(transfer);
}

}  // namespace quillmark
