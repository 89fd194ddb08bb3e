/*
 * Runs both collision version checks over a table of versions around 3.0.1, the one for which both
 * must answer true.
 */
#include <gtest/gtest.h>

#include "ostrel/version.hpp"

TEST(OstrelVersion, ChecksIncludeEqualityInBothDirections) {
  struct Case {
    int major, minor, patch;
    bool atLeast, atMost;
  };
  // Major outranks minor, and minor outranks patch: 2.99.99 lies below 3.0.1 despite its large
  // parts, and 3.1.-5 above it despite the negative patch.
  const Case cases[] = {{3, 0, 1, true, true},    {3, 0, 2, false, true},  {3, 1, 0, false, true},
                        {4, 0, 0, false, true},    {2, 99, 99, true, false}, {3, -1, 50, true, false},
                        {3, 0, 0, true, false},    {3, 1, -5, false, true},  {4, -1, -1, false, true},
                        {3, 0, 7, false, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(ostrel::checkCollisionVersionAtLeast(c.major, c.minor, c.patch), c.atLeast)
        << c.major << "." << c.minor << "." << c.patch;
    EXPECT_EQ(ostrel::checkCollisionVersionAtMost(c.major, c.minor, c.patch), c.atMost)
        << c.major << "." << c.minor << "." << c.patch;
  }
}
