#pragma once
// Principal directions of a point set, shared by the fitting of the oriented volumes.

#include <Eigen/Eigenvalues>
#include <limits>

#include "ostrel/math/types.hpp"

namespace ostrel {
namespace details {

/// Orthonormal right-handed axes (columns) along the principal directions of the points, the direction of
/// largest spread first.
inline Matrix3s principalAxes(const Vec3s* points, std::size_t n) {
  Vec3s mean = Vec3s::Zero();
  for (std::size_t i = 0; i < n; ++i) mean += points[i];
  mean /= Scalar(n);
  Matrix3s C = Matrix3s::Zero();
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3s d = points[i] - mean;
    C.noalias() += d * d.transpose();
  }
  Eigen::SelfAdjointEigenSolver<Matrix3s> solver(C);
  Matrix3s axes;
  if (solver.info() != Eigen::Success || !C.allFinite()) return Matrix3s::Identity();
  // Eigenvalues come in increasing order.
  axes.col(0) = solver.eigenvectors().col(2);
  axes.col(1) = solver.eigenvectors().col(1);
  axes.col(2) = axes.col(0).cross(axes.col(1)).normalized();
  return axes;
}

/// The box of the points' coordinates along the axes (columns): lo and hi per axis.
inline void rangeAlongAxes(const Matrix3s& axes, const Vec3s* points, std::size_t n, Vec3s& lo, Vec3s& hi) {
  lo = Vec3s::Constant(std::numeric_limits<Scalar>::max());
  hi = -lo;
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3s u = axes.transpose() * points[i];
    lo = lo.cwiseMin(u);
    hi = hi.cwiseMax(u);
  }
}

}  // namespace details
}  // namespace ostrel
