// The strict reader on a realistic saved-data file of the largest size the upload
// accepts (20 MiB). Besides the Google Benchmark run, scripts/run-bench uses two
// modes of this program to compare with the Lua interpreter on the same file:
//   reader_bench --write-saved-data FILE   writes the generated file (or one of
//                [BYTES SEED]             at most BYTES from another seed)
//   reader_bench --read-file FILE          reads and parses it once, as the upload
//                                          does, and prints the time and peak memory
#include "bench/saved_data_generator.hpp"
#include "platform/linux/chunk_pages.hpp"
#include "ui/savedvars/reader.hpp"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr std::size_t kFileBytes = 20 * 1024 * 1024;

const std::string& savedData() {
  static const std::string data = quillmark::bench::generateSavedData(kFileBytes);
  return data;
}

void BM_ParseSavedVariables(benchmark::State& state) {
  const std::string& data = savedData();
  for (auto _ : state) {
    quillmark::RootMap roots = quillmark::parseSavedVariables(data);
    benchmark::DoNotOptimize(roots);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_ParseSavedVariables)->Unit(benchmark::kMillisecond);

int writeSavedData(const char* path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return 0;
}

// Maps the file rather than copying it, as the interpreter streams its input:
// both then pay only for their own work and memory.
int readFile(const char* path) {
  auto start = std::chrono::steady_clock::now();
  int fd = open(path, O_RDONLY);
  struct stat info{};
  if (fd < 0 || fstat(fd, &info) != 0) return 1;
  auto size = static_cast<std::size_t>(info.st_size);
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped == MAP_FAILED) return 1;
  std::size_t roots = quillmark::parseSavedVariables(std::string_view(static_cast<const char*>(mapped), size)).size();
  munmap(mapped, size);
  close(fd);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("read and parsed %zu bytes (%zu roots) in %.1f ms, peak memory %ld KiB\n", size, roots, ms,
              usage.ru_maxrss);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  quillmark::setSavedChunkPages(quillmark::chunkPages());  // as the program does
  if (argc == 3 && std::strcmp(argv[1], "--write-saved-data") == 0) return writeSavedData(argv[2], savedData());
  if (argc == 5 && std::strcmp(argv[1], "--write-saved-data") == 0) {
    return writeSavedData(argv[2], quillmark::bench::generateSavedData(std::stoull(argv[3]), std::stoull(argv[4])));
  }
  if (argc == 3 && std::strcmp(argv[1], "--read-file") == 0) return readFile(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
