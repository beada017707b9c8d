// Runs each input as a sequence of file operations through the real file port,
// in a sandbox on the disk with the program's grants and the links players make,
// and stops at the first change outside the write grants. At the end it prints
// what was tried: operations, refusals and links planted.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tests/support/host/grant_sandbox.hpp"

namespace {

quillmark::testing::SequenceFigures figures;

void printFigures() {
  std::fprintf(stderr,
               "file grants: %llu operations tried, %llu refused, %llu links planted, "
               "nothing outside the write grants changed\n",
               static_cast<unsigned long long>(figures.operations),
               static_cast<unsigned long long>(figures.refused),
               static_cast<unsigned long long>(figures.links));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::atexit(&printFigures);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static quillmark::testing::GrantSandbox sandbox;
  std::string change = sandbox.run({data, size}, figures);
  if (!change.empty()) {
    std::fprintf(stderr, "changed outside the write grants: %s\n", change.c_str());
    std::abort();
  }
  return 0;
}
