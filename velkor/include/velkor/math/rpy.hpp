#pragma once
// Roll-pitch-yaw angles (r, p, y), in radians, standing for R = Rz(y)·Ry(p)·Rx(r): roll about the fixed x
// axis first, then pitch about y, then yaw about z. The Jacobians map the angle rates to the angular
// velocity expressed in LOCAL (the rotated frame) or WORLD (the fixed frame; LOCAL_WORLD_ALIGNED alike).
// Nothing here normalises or checks its input.

#include <Eigen/Core>
#include <Eigen/Geometry>
#include <string>

#include "velkor/fwd.hpp"

namespace velkor {

/// The rotation matrix Rz(y)·Ry(p)·Rx(r), composed through unit quaternions.
template <typename Scalar>
Eigen::Matrix<Scalar, 3, 3> rpyToMatrix(const Scalar& r, const Scalar& p, const Scalar& y);

/// The same for the vector (r, p, y).
template <typename Vector3Like>
Eigen::Matrix<typename Vector3Like::Scalar, 3, 3> rpyToMatrix(const Eigen::MatrixBase<Vector3Like>& rpy);

/// The angles (r, p, y) of R = Rz(y)·Ry(p)·Rx(r), with r in [-pi, pi], p in [-pi/2, pi/2], y in [-pi, pi].
template <typename Matrix3Like>
Eigen::Matrix<typename Matrix3Like::Scalar, 3, 1> matrixToRpy(const Eigen::MatrixBase<Matrix3Like>& R);

/// The rotation of `angle` about the coordinate axis named "x", "y" or "z"; any other text throws
/// std::invalid_argument "Invalid axis: <axis>".
template <typename Scalar>
Eigen::Matrix<Scalar, 3, 3> rotateAboutAxis(const std::string& axis, const Scalar& angle);

/// J such that omega = J·rpydot, omega expressed in `rf`.
template <typename Vector3Like>
Eigen::Matrix<typename Vector3Like::Scalar, 3, 3> computeRpyJacobian(const Eigen::MatrixBase<Vector3Like>& rpy,
                                                                      const ReferenceFrame rf = LOCAL);

/// The inverse of computeRpyJacobian (infinite or NaN entries where cos p = 0).
template <typename Vector3Like>
Eigen::Matrix<typename Vector3Like::Scalar, 3, 3> computeRpyJacobianInverse(
    const Eigen::MatrixBase<Vector3Like>& rpy, const ReferenceFrame rf = LOCAL);

/// The time derivative of computeRpyJacobian along the rates `rpydot`.
template <typename Vector3Like, typename Vector3Like2>
Eigen::Matrix<typename Vector3Like::Scalar, 3, 3> computeRpyJacobianTimeDerivative(
    const Eigen::MatrixBase<Vector3Like>& rpy, const Eigen::MatrixBase<Vector3Like2>& rpydot,
    const ReferenceFrame rf = LOCAL);

}  // namespace velkor

#include "velkor/math/rpy.hxx"
