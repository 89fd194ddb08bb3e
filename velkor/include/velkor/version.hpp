#pragma once
// Version of the dynamics library.

#include <string>

#define VELKOR_MAJOR_VERSION 3
#define VELKOR_MINOR_VERSION 8
#define VELKOR_PATCH_VERSION 0

namespace velkor {

/// The version as "major<delimiter>minor<delimiter>patch", numbers in decimal without padding.
std::string printVersion(const std::string& delimiter = ".");

/// Whether this build's version is at least (major, minor, patch), compared lexicographically.
bool checkVersionAtLeast(unsigned int major, unsigned int minor, unsigned int patch);

}  // namespace velkor
