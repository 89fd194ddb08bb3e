#pragma once
// The Python class `Quaternion` over Eigen::Quaterniond (coefficients stored x, y, z, w). One class per
// process: whichever module registers it first creates it here, every later module links the existing one.

#include <Eigen/Geometry>

#include "vexil/config.hpp"
#include "vexil/numpy.hpp"
#include "vexil/rotation-base.hpp"

namespace vexil {

/// Writes the four coefficients of `vec` into an existing float64 array of 4 elements, through its stride.
/// Throws vexil::Exception when the array's type or element count does not fit.
VEXIL_DLLAPI void copyVector4ToNumpy(const Eigen::Vector4d& vec, PyArrayObject* array);

/// When the quaternion already converts to Python, binds its class into the current scope under the
/// class's own name and returns true; otherwise returns false and changes nothing.
VEXIL_DLLAPI bool linkRegisteredQuaternion();

/// Registers the class `Quaternion` in the current scope, with its conversions (also to
/// Eigen::QuaternionBase<Eigen::Quaterniond> arguments), and the translation of vexil::ExceptionIndex
/// into Python's IndexError.
VEXIL_DLLAPI void exposeQuaternion();

}  // namespace vexil
