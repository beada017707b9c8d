// The cost of the async runtime's common steps: a coroutine that waits and is
// resumed through the loop, one that finishes without suspending, and a
// ValueCell notification.
#include "ui/async/loop.hpp"
#include "ui/async/task.hpp"
#include "ui/async/value_cell.hpp"

#include <benchmark/benchmark.h>

#include <deque>
#include <stdexcept>

namespace quillmark {
namespace {

// Just enough loop to resume coroutines: posted work, no timers.
class DrainLoop final : public Loop {
 public:
  DrainLoop() { makeCurrent(); }
  ~DrainLoop() override {
    posted_.clear();
    releaseCurrent();
  }
  void post(Callback callback) override { posted_.push_back(std::move(callback)); }
  TimerId startTimer(std::int64_t, Callback, bool) override {
    throw std::logic_error("no timers here");
  }
  void cancelTimer(TimerId) override {}
  std::int64_t nowMs() const override { return 0; }

  void drain() {
    while (!posted_.empty()) {
      Callback next = std::move(posted_.front());
      posted_.pop_front();
      next();
    }
  }

 private:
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
