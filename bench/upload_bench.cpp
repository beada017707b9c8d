// The handling of one queued 20 MiB saved-data file, over small in-memory ports
// of this program's own and a service that answers at once:
//   BM_UnchangedFile: content already uploaded (status, read, second status,
//     hash, dropped); its counter vs_sha256 is that time over a SHA-256 of the
//     same bytes, timed in the same iterations, and copy_vs_sha256 that of one
//     copy of the bytes into a fresh buffer.
//   BM_CursorHoldsContent: the service's cursor describes this very content
//     (probe, parse, delta build, "unchanged", bookkeeping); vs_parse is that
//     time over the parse alone.
//   BM_ChangedFileAsDelta: the cursor lacks the last 50 records, so a delta
//     goes up; document_share is its size over the file's.
#include "bench/saved_data_cursor.hpp"
#include "bench/saved_data_generator.hpp"
#include "tests/support/plain_upload_context.hpp"
#include "ui/async/loop.hpp"
#include "ui/savedvars/reader.hpp"
#include "ui/text/coding.hpp"
#include "ui/upload/upload_queue.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace quillmark;

constexpr std::size_t kFileBytes = 20 * 1024 * 1024;
constexpr std::size_t kNewEvents = 50;
const std::string kGame = "/games/wow/_forever_";
const std::string kPath = kGame + "/WTF/Account/ACCT/SavedVariables/Quillmark.lua";

// Runs posted work in order; nothing here needs a timer.
class BenchLoop final : public Loop {
 public:
  BenchLoop() { makeCurrent(); }
  ~BenchLoop() override {
    posted_.clear();
    releaseCurrent();
  }
  void post(Callback callback) override { posted_.push_back(std::move(callback)); }
  TimerId startTimer(std::int64_t, Callback, bool) override { return ++timers_; }
  void cancelTimer(TimerId) override {}
  std::int64_t nowMs() const override { return 1'800'000'000'000; }
  void drain() {
    while (!posted_.empty()) {
      Callback next = std::move(posted_.front());
      posted_.pop_front();
      runCallback(next);
    }
  }

 private:
  std::deque<Callback> posted_;
  TimerId timers_ = 0;
};

Task<void> settled(Task<void> work, std::exception_ptr& failure, bool& done) {
  try {
    co_await work;
  } catch (...) {
    failure = std::current_exception();
  }
  done = true;
}

void finish(BenchLoop& loop, Task<void> work) {
  std::exception_ptr failure;
  bool done = false;
  settled(std::move(work), failure, done).detach();
  loop.drain();
  if (!done) throw std::runtime_error("the handling did not finish");
  if (failure) std::rethrow_exception(failure);
}

Task<void> handled(UploadQueue& queue) { co_await queue.handle(kPath); }

// One file, unchanging; its modification time long past.
class OneFile final : public FileSystemPort {
 public:
  explicit OneFile(const std::string& bytes) : bytes_(bytes) {}
  Task<bool> exists(std::string path) override { co_return path == kPath; }
  Task<std::vector<DirEntry>> readDir(std::string) override { co_return std::vector<DirEntry>{}; }
  Task<std::string> readFile(std::string) override { co_return bytes_; }
  Task<std::string> readTextFile(std::string) override { co_return bytes_; }
  Task<void> writeFile(std::string, std::string) override { co_return; }
  Task<void> mkdir(std::string) override { co_return; }
  Task<void> rename(std::string, std::string) override { co_return; }
  Task<void> remove(std::string) override { co_return; }
  Task<FileStatus> stat(std::string) override {
    co_return FileStatus{true, false, false, bytes_.size(), 1'000'000'000'000};
  }
  Task<FileStatus> lstat(std::string path) override { return stat(std::move(path)); }
  Task<Unwatch> watch(std::vector<std::string>, WatchListener) override { co_return Unwatch([] {}); }

 private:
  const std::string& bytes_;
};

class Store final : public SettingsStore {
 public:
  nlohmann::json values = nlohmann::json::object();
  Task<void> flush() override { co_return; }

 protected:
  Task<void> load() override { co_return; }
  std::optional<nlohmann::json> read(const std::string& key) override {
    if (!values.contains(key)) return std::nullopt;
    return values[key];
  }
  void write(const std::string& key, nlohmann::json value) override { values[key] = std::move(value); }
  void erase(const std::string& key) override { values.erase(key); }
};

class OpenGate final : public UploadGate {
 public:
  bool canUpload() const override { return true; }
  Task<bool> handleError(std::exception_ptr) override { co_return false; }
};

class WholeBody final : public FetchBody {
 public:
  explicit WholeBody(std::string text) : text_(std::move(text)) {}
  Task<std::optional<std::string>> next() override {
    if (done_) co_return std::nullopt;
    done_ = true;
    co_return text_;
  }

 private:
  std::string text_;
  bool done_ = false;
};

FetchAnswer answer(std::string body) { return FetchAnswer{200, "OK", {}, std::make_shared<WholeBody>(std::move(body))}; }

const std::string& savedData() {
  static const std::string data = bench::generateSavedData(kFileBytes);
  return data;
}

// A queue over the bench's ports, its service answering with `cursor` (or 404
// without one) and accepting every upload.
struct Bench {
  BenchLoop loop;
  OneFile fs{savedData()};
  Store store;
  OpenGate gate;
  std::optional<nlohmann::json> cursor;
  std::size_t sentBytes = 0;
  ServiceApi api{"http://bench.invalid/",
                 [this](std::string url, FetchRequest request) { return serve(std::move(url), std::move(request)); },
                 []() -> Task<std::optional<std::string>> { co_return std::string("token"); },
                 [] { return ClientInfo{"0.3.0", "2.0", "linux"}; }};
  UploadQueue queue{fs, api, store, gate, testing::plainUploadContext(kGame)};

  Task<FetchAnswer> serve(std::string url, FetchRequest request) {
    if (url.find("cursors") != std::string::npos) {
      if (!cursor) co_return FetchAnswer{404, "Not Found", {}, std::make_shared<WholeBody>("{}")};
      co_return answer(cursor->dump());
    }
    sentBytes = std::get<MultipartForm>(request.body).front().value.size();
    co_return answer(R"({"id":"u","duplicate":false})");
  }

  // The stored record: nothing known, or the file's content already uploaded.
  void reset(bool uploaded) {
    store.values["uploads"] = nlohmann::json::object();
    if (uploaded) store.values["uploads"]["uploaded"][kPath] = sha256Hex(savedData());
    finish(loop, queue.load());
  }
  void handle() { finish(loop, handled(queue)); }
};

using Clock = std::chrono::steady_clock;

double ratio(Clock::duration a, Clock::duration b) {
  return std::chrono::duration<double>(a).count() / std::chrono::duration<double>(b).count();
}

void BM_UnchangedFile(benchmark::State& state) {
  Bench bench;
  bench.reset(true);
  Clock::duration handling{}, hashing{}, copying{};
  for (auto _ : state) {
    auto start = Clock::now();
    bench.handle();
    auto handled = Clock::now();
    benchmark::DoNotOptimize(sha256Hex(savedData()));
    auto hashed = Clock::now();
    {
      std::string copy = savedData();  // what one fresh buffer of the file costs
      benchmark::DoNotOptimize(copy);
    }
    copying += Clock::now() - hashed;
    hashing += hashed - handled;
    handling += handled - start;
  }
  if (bench.store.values["uploads"]["count"] != 0) state.SkipWithError("the file was sent");
  state.counters["vs_sha256"] = ratio(handling, hashing);
  state.counters["copy_vs_sha256"] = ratio(copying, hashing);
}

void BM_CursorHoldsContent(benchmark::State& state) {
  Bench bench;
  bench.cursor = bench::cursorOf(parseSavedVariables(savedData()), 0);
  Clock::duration handling{}, parsing{};
  for (auto _ : state) {
    state.PauseTiming();
    bench.reset(false);
    state.ResumeTiming();
    auto start = Clock::now();
    bench.handle();
    auto handled = Clock::now();
    benchmark::DoNotOptimize(parseSavedVariables(savedData()));
    parsing += Clock::now() - handled;
    handling += handled - start;
  }
  if (bench.sentBytes != 0) state.SkipWithError("something was sent");
  state.counters["vs_parse"] = ratio(handling, parsing);
}

void BM_ChangedFileAsDelta(benchmark::State& state) {
  Bench bench;
  bench.cursor = bench::cursorOf(parseSavedVariables(savedData()), kNewEvents);
  for (auto _ : state) {
    state.PauseTiming();
    bench.reset(false);
    state.ResumeTiming();
    bench.handle();
  }
  state.counters["document_share"] =
      static_cast<double>(bench.sentBytes) / static_cast<double>(savedData().size());
  state.counters["document_KiB"] = static_cast<double>(bench.sentBytes) / 1024;
}

BENCHMARK(BM_UnchangedFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CursorHoldsContent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangedFileAsDelta)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  savedData();  // made before any timing
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
