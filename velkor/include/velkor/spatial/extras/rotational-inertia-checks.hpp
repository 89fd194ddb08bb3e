#pragma once
// Validity tests of a 3x3 rotational inertia given as a dense matrix, and its storage as a Symmetric3,
// for the checked Inertia constructor and the rotational-inertia setter.

#include <algorithm>

#include "velkor/spatial/symmetric3.hpp"

namespace velkor {

/// What the checked construction of an inertia found wrong with its rotational inertia.
enum class RotationalInertiaStatus { Valid, NotSymmetric, NotPositive };

/// The message of a failed check ("" for Valid).
inline const char* rotationalInertiaMessage(RotationalInertiaStatus status) {
  switch (status) {
    case RotationalInertiaStatus::NotSymmetric:
      return "The 3d inertia should be symmetric.";
    case RotationalInertiaStatus::NotPositive:
      return "The 3d inertia should be positive.";
    default:
      return "";
  }
}

/// The check of a constructor: symmetry relative to the matrix's size, |M - M^T|_F^2 <= prec^2 |M|_F^2
/// (false for NaN), then a non-negative diagonal e_k^T M e_k >= 0 for x, y, z in this order.
template <typename M3>
RotationalInertiaStatus checkRotationalInertia(const Eigen::MatrixBase<M3>& M, const double prec = 1e-12) {
  EIGEN_STATIC_ASSERT_MATRIX_SPECIFIC_SIZE(M3, 3, 3);
  typedef typename M3::Scalar Scalar;
  const Eigen::Matrix<Scalar, 3, 3> Mt = M.transpose();
  const Scalar diff = (M - Mt).squaredNorm();
  if (!(diff <= Scalar(prec * prec) * std::min(M.squaredNorm(), Mt.squaredNorm())))
    return RotationalInertiaStatus::NotSymmetric;
  for (int k = 0; k < 3; ++k) {
    const Scalar d = Eigen::Matrix<Scalar, 3, 1>::Unit(k).transpose() * M * Eigen::Matrix<Scalar, 3, 1>::Unit(k);
    if (d < Scalar(0)) return RotationalInertiaStatus::NotPositive;
  }
  return RotationalInertiaStatus::Valid;
}

/// The check of the setter: every |M(i,j) - M(j,i)| <= tol, absolute (false for NaN).
template <typename M3>
bool isSymmetricWithin(const Eigen::MatrixBase<M3>& M, const typename M3::Scalar& tol = 1e-12) {
  EIGEN_STATIC_ASSERT_MATRIX_SPECIFIC_SIZE(M3, 3, 3);
  using std::abs;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      if (!(abs(M(i, j) - M(j, i)) <= tol)) return false;
  return true;
}

/// The stored form that the setter keeps: the diagonal, xy from below the diagonal and xz, yz from above it.
template <typename M3>
Symmetric3Tpl<typename M3::Scalar, 0> symmetric3FromSetterMatrix(const Eigen::MatrixBase<M3>& M) {
  EIGEN_STATIC_ASSERT_MATRIX_SPECIFIC_SIZE(M3, 3, 3);
  return Symmetric3Tpl<typename M3::Scalar, 0>(M(0, 0), M(1, 0), M(1, 1), M(0, 2), M(1, 2), M(2, 2));
}

}  // namespace velkor
