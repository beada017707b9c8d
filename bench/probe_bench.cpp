// The saved-data probe over the largest file an upload takes (20 MiB), generated
// the way the game writes it.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/saved_data_generator.hpp"
#include "ui/savedvars/probe.hpp"

namespace {

constexpr std::size_t kUploadLimit = 20 * 1024 * 1024;

void probeSavedDataFile(benchmark::State& state) {
  const std::string text = quillmark::bench::generateSavedData(kUploadLimit);
  for (auto _ : state) {
    benchmark::DoNotOptimize(quillmark::probeSavedData(text));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(probeSavedDataFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
