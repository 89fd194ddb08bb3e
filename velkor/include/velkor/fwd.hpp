#pragma once
// Enumerations shared by the algorithms of the dynamics library.

namespace velkor {

/// Frame in which spatial quantities (velocities, Jacobians, forces) are expressed.
enum ReferenceFrame {
  WORLD = 0,               ///< the world frame
  LOCAL = 1,               ///< the frame attached to the joint or frame itself
  LOCAL_WORLD_ALIGNED = 2  ///< origin at the local frame, axes aligned with the world frame
};

/// Order of a kinematic quantity.
enum KinematicLevel { POSITION = 0, VELOCITY = 1, ACCELERATION = 2 };

/// Frame in which a recursive algorithm accumulates its quantities.
enum class Convention { WORLD = 0, LOCAL = 1 };

/// Which argument of a binary operation a derivative is taken against.
enum ArgumentPosition { ARG0 = 0, ARG1 = 1, ARG2 = 2, ARG3 = 3, ARG4 = 4 };

}  // namespace velkor
