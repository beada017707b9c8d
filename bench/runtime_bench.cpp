// The cost of the async runtime's common steps: a coroutine that waits and is
// resumed through the loop, one that finishes without suspending, a result
// handed back from the worker pool, and a ValueCell notification.
#include "platform/worker_pool.hpp"
#include "ui/async/loop.hpp"
#include "ui/async/task.hpp"
#include "ui/async/value_cell.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

namespace quillmark {
namespace {

// Just enough loop to resume coroutines: posted work, from any thread, and no
// timers.
class DrainLoop final : public Loop {
 public:
  DrainLoop() { makeCurrent(); }
  ~DrainLoop() override {
    posted_.clear();
    releaseCurrent();
  }
  void post(Callback callback) override {
    {
      std::lock_guard lock(mutex_);
      posted_.push_back(std::move(callback));
    }
    wake_.notify_one();
  }
  TimerId startTimer(std::int64_t, Callback, bool) override {
    throw std::logic_error("no timers here");
  }
  void cancelTimer(TimerId) override {}
  std::int64_t nowMs() const override { return 0; }

  // Runs what is posted until none is left.
  void drain() {
    while (Callback next = take(false)) next();
  }

  // Runs what is posted, waiting for more, until `task` has finished.
  template <typename T>
  void runUntilDone(const Task<T>& task) {
    while (!task.done()) take(true)();
  }

 private:
  Callback take(bool wait) {
    std::unique_lock lock(mutex_);
    if (wait) wake_.wait(lock, [this] { return !posted_.empty(); });
    if (posted_.empty()) return nullptr;
    Callback next = std::move(posted_.front());
    posted_.pop_front();
    return next;
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Callback> posted_;
};

Task<int> plusOne(Task<int> input) { co_return co_await input + 1; }

void BM_AwaitResumedThroughTheLoop(benchmark::State& state) {
  DrainLoop loop;
  for (auto _ : state) {
    Deferred<int> input;
    Task<int> task = plusOne(input.task());
    input.resolve(1);
    loop.drain();
    benchmark::DoNotOptimize(task.done());
  }
}
BENCHMARK(BM_AwaitResumedThroughTheLoop);

void BM_AwaitAFinishedTask(benchmark::State& state) {
  DrainLoop loop;
  Task<int> ready = readyTask(1);
  for (auto _ : state) {
    Task<int> task = plusOne(ready);
    benchmark::DoNotOptimize(task.done());
  }
}
BENCHMARK(BM_AwaitAFinishedTask);

// A result that counts its copies, as large as a big saved-data file.
std::atomic<long> payloadCopies{0};

struct Payload {
  explicit Payload(std::size_t size) : bytes(size, 'x') {}
  Payload(const Payload& other) : bytes(other.bytes) { ++payloadCopies; }
  Payload(Payload&&) noexcept = default;
  Payload& operator=(const Payload&) = delete;
  Payload& operator=(Payload&&) = delete;
  std::string bytes;
};

Task<std::size_t> readOffLoop(WorkerPool& pool, std::size_t size) {
  auto work = [size] { return Payload(size); };
  Payload payload = co_await offLoop(pool, work);
  co_return payload.bytes.size();
}

// The work makes the payload on the worker; what comes after is the hand-back.
void BM_OffLoopResult(benchmark::State& state) {
  DrainLoop loop;
  WorkerPool pool(1);
  const auto size = static_cast<std::size_t>(state.range(0));
  payloadCopies = 0;
  for (auto _ : state) {
    Task<std::size_t> read = readOffLoop(pool, size);
    loop.runUntilDone(read);
    benchmark::DoNotOptimize(read.done());
  }
  state.counters["copies"] = benchmark::Counter(static_cast<double>(payloadCopies.load()),
                                                benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OffLoopResult)->Arg(1 << 10)->Arg(20 << 20)->Unit(benchmark::kMicrosecond);

void BM_ValueCellSet(benchmark::State& state) {
  ValueCell<int> cell(0);
  long sum = 0;
  std::vector<Subscription> subscriptions;
  for (int i = 0; i < state.range(0); ++i) {
    subscriptions.push_back(cell.subscribe([&sum](int value) { sum += value; }));
  }
  for (auto _ : state) cell.set(1);
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ValueCellSet)->Arg(1)->Arg(10);

}  // namespace
}  // namespace quillmark

BENCHMARK_MAIN();
