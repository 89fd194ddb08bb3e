/*
 * Fixes the text and ordering of the library version and the exceptions raised by the
 * argument-check macros. The expectations hard-code 3.8.0, so they must change together with the
 * version.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "velkor/macros.hpp"
#include "velkor/version.hpp"

TEST(VelkorVersion, PrintVersionJoinsNumbersWithTheDelimiter) {
  EXPECT_EQ(velkor::printVersion(), "3.8.0");
  EXPECT_EQ(velkor::printVersion("-"), "3-8-0");
  EXPECT_EQ(velkor::printVersion(""), "380");
  EXPECT_EQ(velkor::printVersion("::"), "3::8::0");
}

TEST(VelkorVersion, CheckVersionAtLeastComparesLexicographically) {
  struct Case {
    unsigned major, minor, patch;
    bool expected;
  };
  // The first differing number decides: 3.7.99 is satisfied by 3.8.0 because 7 < 8, whatever the
  // patch, while 3.8.1 fails on the patch alone.
  const Case cases[] = {{3, 8, 0, true},  {3, 8, 1, false},  {3, 9, 0, false}, {3, 7, 99, true},
                        {2, 99, 99, true}, {4, 0, 0, false}, {0, 0, 0, true}};
  for (const Case& c : cases)
    EXPECT_EQ(velkor::checkVersionAtLeast(c.major, c.minor, c.patch), c.expected)
        << c.major << "." << c.minor << "." << c.patch;
}

TEST(VelkorMacros, ArgumentSizeCheckBuildsTheStandardMessage) {
  try {
    VELKOR_CHECK_ARGUMENT_SIZE(3, 7, "q has the wrong size");
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "wrong argument size: expected 7, got 3\nhint: q has the wrong size\n");
  }
  // The hint is optional, and equal sizes must pass silently.
  EXPECT_NO_THROW(VELKOR_CHECK_ARGUMENT_SIZE(7, 7));
  EXPECT_THROW(VELKOR_CHECK_INPUT_ARGUMENT(1 > 2), std::invalid_argument);
}
