/*
 * Reports the version macros this unit was compiled with, as text or against a required minimum.
 */
#include "velkor/version.hpp"

#include <sstream>

namespace velkor {

std::string printVersion(const std::string& delimiter) {
  std::ostringstream ss;
  ss << VELKOR_MAJOR_VERSION << delimiter << VELKOR_MINOR_VERSION << delimiter << VELKOR_PATCH_VERSION;
  return ss.str();
}

bool checkVersionAtLeast(unsigned int major, unsigned int minor, unsigned int patch) {
  // The first differing part decides: with version 3.0.0, asking for 2.9.9 passes on the major
  // number alone.
  if (major != VELKOR_MAJOR_VERSION) return major < VELKOR_MAJOR_VERSION;
  if (minor != VELKOR_MINOR_VERSION) return minor < VELKOR_MINOR_VERSION;
  return patch <= VELKOR_PATCH_VERSION;
}

}  // namespace velkor
