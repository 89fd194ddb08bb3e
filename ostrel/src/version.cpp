#include "ostrel/version.hpp"

namespace ostrel {

namespace {
/// -1, 0 or 1 as this build's version is below, equal to or above the given one.
int compareWithBuild(int major, int minor, int patch) {
  if (major != OSTREL_MAJOR_VERSION) return OSTREL_MAJOR_VERSION < major ? -1 : 1;
  if (minor != OSTREL_MINOR_VERSION) return OSTREL_MINOR_VERSION < minor ? -1 : 1;
  if (patch != OSTREL_PATCH_VERSION) return OSTREL_PATCH_VERSION < patch ? -1 : 1;
  return 0;
}
}  // namespace

bool checkCollisionVersionAtLeast(int major, int minor, int patch) { return compareWithBuild(major, minor, patch) >= 0; }
bool checkCollisionVersionAtMost(int major, int minor, int patch) { return compareWithBuild(major, minor, patch) <= 0; }

}  // namespace ostrel
