#pragma once
// Version and compiled-in features of the collision library.

#define OSTREL_MAJOR_VERSION 3
#define OSTREL_MINOR_VERSION 0
#define OSTREL_PATCH_VERSION 1
#define OSTREL_VERSION_STRING "3.0.1"
#define OSTREL_HAS_QHULL false
#define OSTREL_HAS_OCTOMAP true

namespace ostrel {

/// Whether this build's version is at least (major, minor, patch), compared lexicographically.
bool checkCollisionVersionAtLeast(int major, int minor, int patch);
/// Whether this build's version is at most (major, minor, patch), compared lexicographically.
bool checkCollisionVersionAtMost(int major, int minor, int patch);

}  // namespace ostrel
