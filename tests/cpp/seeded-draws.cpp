// Every test starts from the same state of the C library's generator, which Eigen's Random, the Random members
// of the spatial types and the random configurations draw from: a test's draws are those of a fresh process
// (the generator's default seed, 1), whether it runs alone, as ctest runs it, or after others in one program.
#include <gtest/gtest.h>

#include <cstdlib>

namespace seeded_draws {

class SeedEachTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { std::srand(1); }
};

// Registered before main: the programs that use GoogleTest's own main have no other place for it.
const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new SeedEachTest);
  return true;
}();

}  // namespace seeded_draws
