#pragma once
// The Python class `AngleAxis` over Eigen::AngleAxisd (an axis, kept as given, and an angle in radians).
// One class per process, like `Quaternion`.

#include <Eigen/Geometry>

#include "vexil/config.hpp"
#include "vexil/rotation-base.hpp"

namespace vexil {

/// When the angle-axis type already converts to Python, binds its class into the current scope under the
/// class's own name and returns true; otherwise returns false and changes nothing.
VEXIL_DLLAPI bool linkRegisteredAngleAxis();

/// Registers the class `AngleAxis` in the current scope, with its conversions (also to
/// Eigen::RotationBase<Eigen::AngleAxisd, 3> arguments).
VEXIL_DLLAPI void exposeAngleAxis();

}  // namespace vexil
