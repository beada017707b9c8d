// The delta step on a realistic saved-data file of the largest size the upload
// accepts (20 MiB): the canonical text and content hash of its tree, and the
// document against a realistic cursor, one the service would hold after the
// previous upload of this file: a kids node over the root table with hash nodes
// for the small tables and a log node over the event list whose tail matches all
// but the last 50 records. BM_DeltaStep is what an upload pays (parse, hashes,
// build, the document's digest); its counter vs_parse is that time over the
// parse time alone.
#include "bench/saved_data_cursor.hpp"
#include "bench/saved_data_generator.hpp"
#include "ui/savedvars/delta.hpp"
#include "ui/savedvars/reader.hpp"
#include "ui/text/coding.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace quillmark;

constexpr std::size_t kFileBytes = 20 * 1024 * 1024;
constexpr std::size_t kNewEvents = 50;

const std::string& savedData() {
  static const std::string data = bench::generateSavedData(kFileBytes);
  return data;
}

const RootMap& tree() {
  static const RootMap roots = parseSavedVariables(savedData());
  return roots;
}

const nlohmann::json& cursor() {
  static const nlohmann::json made = bench::cursorOf(tree(), kNewEvents);
  return made;
}

void BM_ParseSavedVariables(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(parseSavedVariables(savedData()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * savedData().size()));
}

void BM_CanonicalJson(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = canonicalJson(tree());
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["text_MiB"] = static_cast<double>(bytes) / (1024 * 1024);
}

void BM_ContentHash(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(contentHash(tree()));
}

void BM_BuildDelta(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    DeltaResult result = buildDelta(tree(), cursor(), "account");
    bytes = result.text.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["document_KiB"] = static_cast<double>(bytes) / 1024;
}

void BM_DeltaStep(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Clock::duration parsing{}, total{};
  for (auto _ : state) {
    auto start = Clock::now();
    RootMap roots = parseSavedVariables(savedData());
    auto parsed = Clock::now();
    DeltaResult result = buildDelta(roots, cursor(), "account");
    benchmark::DoNotOptimize(sha256Hex(result.text));
    auto done = Clock::now();
    parsing += parsed - start;
    total += done - start;
    state.PauseTiming();
    roots = {};  // freeing the tree is not part of the step
    state.ResumeTiming();
  }
  state.counters["vs_parse"] = std::chrono::duration<double>(total).count() /
                               std::chrono::duration<double>(parsing).count();
}

BENCHMARK(BM_ParseSavedVariables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanonicalJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContentHash)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildDelta)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeltaStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  cursor();  // the file, its tree and the cursor are made before any timing
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
