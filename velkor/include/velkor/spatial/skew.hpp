#pragma once
// Cross-product matrices and the uniform random draws of the spatial types.

#include <cstdlib>

#include "velkor/spatial/fwd.hpp"

namespace velkor {

namespace internal {
template <typename Scalar>
inline Scalar randomUnit() {
  const Scalar r = Scalar(std::rand());
  return (r + r) / Scalar(RAND_MAX) - Scalar(1);
}
template <typename Scalar>
inline Scalar randomPositiveUnit() {
  return Scalar(std::rand()) / Scalar(RAND_MAX);
}
}  // namespace internal

/// [v]x, the matrix with [v]x a = v x a.
template <typename Vector3Like>
inline Eigen::Matrix<typename Vector3Like::Scalar, 3, 3> skew(const Eigen::MatrixBase<Vector3Like>& v) {
  EIGEN_STATIC_ASSERT_VECTOR_SPECIFIC_SIZE(Vector3Like, 3);
  typedef typename Vector3Like::Scalar Scalar;
  Eigen::Matrix<Scalar, 3, 3> M;
  M << Scalar(0), -v[2], v[1], v[2], Scalar(0), -v[0], -v[1], v[0], Scalar(0);
  return M;
}

/// alpha [v]x.
template <typename Scalar, typename Vector3Like>
inline Eigen::Matrix<typename Vector3Like::Scalar, 3, 3> alphaSkew(const Scalar& alpha,
                                                                    const Eigen::MatrixBase<Vector3Like>& v) {
  return skew((alpha * v).eval());
}

/// The vector of the skew-symmetric part of M: ((M21 - M12)/2, (M02 - M20)/2, (M10 - M01)/2).
template <typename Matrix3Like>
inline Eigen::Matrix<typename Matrix3Like::Scalar, 3, 1> unSkew(const Eigen::MatrixBase<Matrix3Like>& M) {
  EIGEN_STATIC_ASSERT_MATRIX_SPECIFIC_SIZE(Matrix3Like, 3, 3);
  typedef typename Matrix3Like::Scalar Scalar;
  return Eigen::Matrix<Scalar, 3, 1>((M(2, 1) - M(1, 2)) / Scalar(2), (M(0, 2) - M(2, 0)) / Scalar(2),
                                     (M(1, 0) - M(0, 1)) / Scalar(2));
}

/// [u]x [v]x = v u^T - (u.v) I.
template <typename V1, typename V2>
inline Eigen::Matrix<typename V1::Scalar, 3, 3> skewSquare(const Eigen::MatrixBase<V1>& u,
                                                            const Eigen::MatrixBase<V2>& v) {
  typedef typename V1::Scalar Scalar;
  Eigen::Matrix<Scalar, 3, 3> M = v * u.transpose();
  M.diagonal().array() -= u.dot(v);
  return M;
}

}  // namespace velkor
