// PageLoop: the loop of one page load of the example-screen server. Its work
// (posted callbacks, timers, the coroutines resumed through it) runs on the
// program's loop, in that loop's order, but belongs to the page: destroying a
// PageLoop drops what it still holds without running it, so the page's
// sleeping coroutines are freed with the page while the other pages run on.
//
// Unlike the program's loop it is not current from its making: it is current
// while its own work runs and inside an Enter scope, which the server opens
// around everything it does for the page (a message from the page, the page's
// making and its end). A page's work never runs another page's.
//
// post() may be called from any thread; the rest belongs to the program's
// loop's thread. The program's loop must outlive it.
#pragma once

#include "platform/mutex.hpp"
#include "ui/async/loop.hpp"

#include <deque>
#include <memory>
#include <unordered_set>

namespace quillmark {

class PageLoop final : public Loop {
 public:
  explicit PageLoop(Loop& program);
  ~PageLoop() override;

  // Makes the page's loop current for its scope; nothing when it already is.
  class Enter {
   public:
    explicit Enter(PageLoop& loop);
    Enter(const Enter&) = delete;
    Enter& operator=(const Enter&) = delete;
    ~Enter();

   private:
    PageLoop& loop_;
    bool entered_;
  };

  void post(Callback callback) override;
  TimerId startTimer(std::int64_t delayMs, Callback callback, bool repeat = false) override;
  void cancelTimer(TimerId id) override;
  std::int64_t nowMs() const override;

 private:
  // What is posted, shared with the program's loop's callbacks that run it, so
  // that one which comes after the page has gone finds nothing.
  struct Posted {
    Mutex mutex;
    std::deque<Callback> callbacks GUARDED_BY(mutex);
    PageLoop* loop GUARDED_BY(mutex) = nullptr;
  };

  void runPosted();
  bool dropPending();

  Loop& program_;
  std::shared_ptr<Posted> posted_;
  std::unordered_set<TimerId> timers_;  // started here and not yet finished
};

}  // namespace quillmark
