#pragma once
// Enumerations shared by the algorithms of the dynamics library. Each has a fixed underlying type: Python can
// build any int value of them, which must stay a valid value that a check can refuse.

#include <stdexcept>

namespace velkor {

/// Frame in which spatial quantities (velocities, Jacobians, forces) are expressed.
enum ReferenceFrame : int {
  WORLD = 0,               ///< the world frame
  LOCAL = 1,               ///< the frame attached to the joint or frame itself
  LOCAL_WORLD_ALIGNED = 2  ///< origin at the local frame, axes aligned with the world frame
};

/// Order of a kinematic quantity.
enum KinematicLevel : int { POSITION = 0, VELOCITY = 1, ACCELERATION = 2 };

/// Frame in which a recursive algorithm accumulates its quantities.
enum class Convention : int { WORLD = 0, LOCAL = 1 };

/// Which argument of a binary operation a derivative is taken against.
enum ArgumentPosition : int { ARG0 = 0, ARG1 = 1, ARG2 = 2, ARG3 = 3, ARG4 = 4 };

/// Refuses a reference frame other than the three above, before any output is touched.
inline void checkReferenceFrame(const ReferenceFrame rf) {
  if (rf != WORLD && rf != LOCAL && rf != LOCAL_WORLD_ALIGNED) throw std::invalid_argument("Bad reference frame.");
}

}  // namespace velkor
