#pragma once
// Placements as 7-vectors [X, Y, Z, x, y, z, w]: the translation, then the quaternion of the rotation with
// its scalar part last (the layout of a free-flyer configuration). Nothing is normalised in either direction.

#include <sstream>
#include <stdexcept>
#include <string>

#include "velkor/spatial/se3.hpp"

namespace velkor {

/// [p, q] of M, with q the quaternion of R by the largest-pivot rule (trace first, then the largest diagonal
/// coefficient, ties keeping the lower index). q is used as computed: neither normalised nor given a
/// canonical sign.
template <typename S, int O>
inline Eigen::Matrix<S, 7, 1> SE3ToXYZQuaternion(const SE3Tpl<S, O>& M) {
  const Eigen::Quaternion<S> q(M.rotation());
  Eigen::Matrix<S, 7, 1> res;
  res.template head<3>() = M.translation();
  res.template tail<4>() = q.coeffs();
  return res;
}

/// The placement of [X, Y, Z, x, y, z, w]; R is the matrix of the quaternion as it is (a non-unit quaternion
/// gives a matrix that is not a rotation).
template <typename V7>
inline SE3Tpl<typename V7::Scalar, 0> XYZQuaternionToSE3(const Eigen::MatrixBase<V7>& v) {
  EIGEN_STATIC_ASSERT_VECTOR_SPECIFIC_SIZE(V7, 7);
  typedef typename V7::Scalar Scalar;
  const Eigen::Quaternion<Scalar> q(v[6], v[3], v[4], v[5]);
  return SE3Tpl<Scalar, 0>(q, v.template head<3>());
}

/// The same from a vector of any length; throws std::invalid_argument unless it has 7 entries.
template <typename VX>
inline SE3Tpl<typename VX::Scalar, 0> XYZQuaternionToSE3Checked(const Eigen::MatrixBase<VX>& v) {
  if (v.rows() != 7 || v.cols() != 1) {
    std::ostringstream message;
    message << "Wrong size: v(" << v.rows() << ", " << v.cols() << ") but should have the following shape (7, 1)";
    throw std::invalid_argument(message.str());
  }
  const Eigen::Matrix<typename VX::Scalar, 7, 1> fixed = v;
  return XYZQuaternionToSE3(fixed);
}

}  // namespace velkor
