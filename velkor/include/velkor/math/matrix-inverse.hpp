#pragma once
// Inverse of a dense square matrix by LU decomposition with partial pivoting. Invertibility is not
// checked: a singular matrix gives whatever the factorisation yields (infinite or NaN entries).

#include <Eigen/LU>

#include "velkor/macros.hpp"

namespace velkor {

/// The inverse of the square matrix `mat`; a non-square matrix throws std::invalid_argument.
template <typename MatrixDerived>
typename MatrixDerived::PlainObject inverse(const Eigen::MatrixBase<MatrixDerived>& mat) {
  VELKOR_CHECK_ARGUMENT_SIZE(mat.cols(), mat.rows(), "the matrix is not square: mat.cols() is different from mat.rows()");
  return mat.inverse();
}

extern template Eigen::MatrixXd inverse<Eigen::MatrixXd>(const Eigen::MatrixBase<Eigen::MatrixXd>&);

}  // namespace velkor
