// Random runs of the file port's changing operations on the real disk, with the
// links players make, against the program's own grants.
#include "tests/support/host/grant_sandbox.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace quillmark {
namespace {

// A few seeded runs, enough to reach both sides of the grants and the links. The
// long run is `make fuzz`: the fuzzer starts from fuzz/corpus/file_grants, which
// holds these same sequences for the seeds 1 to 200.
TEST(FileGrantSequences, NothingOutsideTheWriteGrantsEverChanges) {
  testing::SequenceFigures figures;
  testing::GrantSandbox sandbox;
  for (unsigned seed = 1; seed <= 8; ++seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> steps(160);
    for (std::uint8_t& byte : steps) byte = static_cast<std::uint8_t>(random());
    ASSERT_EQ(sandbox.run(steps, figures), "") << "seed " << seed;
  }
  // The runs reached the disk on both sides of the grants, through links too.
  EXPECT_GT(figures.refused, 0u);
  EXPECT_GT(figures.operations - figures.refused, 0u);
  EXPECT_GT(figures.links, 0u);
}

}  // namespace
}  // namespace quillmark
