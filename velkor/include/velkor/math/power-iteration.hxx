/*
 * Estimates both ends of an operator's spectrum by repeated products, normalising the iterate
 * before each one. The first loop leaves the dominant magnitude in largest_eigen_value; the second
 * shifts the operator by that value so that the opposite end dominates. Both loops overwrite work,
 * it and convergence_criteria, so these describe whichever ran last.
 */
#pragma once

#include <algorithm>

namespace velkor {

template <typename _VectorLike>
template <typename MatrixLike>
void PowerIterationAlgoTpl<_VectorLike>::run(const MatrixLike& mat) {
  VELKOR_CHECK_INPUT_ARGUMENT(max_it >= 1);
  VELKOR_CHECK_INPUT_ARGUMENT((check_expression_if_real<Scalar, true>(rel_tol > 0)));
  // A non-square or mis-sized operator would read and write outside the iterates.
  VELKOR_CHECK_ARGUMENT_SIZE(mat.cols(), mat.rows(), "the matrix is not square: mat.cols() is different from mat.rows()");
  VELKOR_CHECK_ARGUMENT_SIZE(mat.rows(), principal_eigen_vector.size(),
                             "mat.rows() is different from the size of the power iteration");

  Vector& x = principal_eigen_vector;
  // After an earlier run this norm is that run's estimate, so a repeated call on the same operator
  // can stop after one product; reset() gives a fresh start.
  Scalar b = x.norm();
  Scalar e = b;
  it = 0;
  for (;;) {
    x /= b;
    work = x;
    x.noalias() = mat * work;
    e = x.norm();
    convergence_criteria = std::abs(b - e);
    // Written so that a NaN criterion never converges: such a run ends at the iteration limit.
    if (convergence_criteria <= rel_tol * (std::max)(std::abs(e), std::abs(b))) break;
    // A pass that meets the tolerance is not counted: for 2I from the unit start the norms are 2
    // and 2, so two products leave it at 1.
    ++it;
    if (it >= max_it) break;
    b = e;
  }
  largest_eigen_value = e;
}

template <typename _VectorLike>
template <typename MatrixLike>
void PowerIterationAlgoTpl<_VectorLike>::lowest(const MatrixLike& mat, const bool compute_largest) {
  VELKOR_CHECK_INPUT_ARGUMENT(max_it >= 1);
  VELKOR_CHECK_INPUT_ARGUMENT((check_expression_if_real<Scalar, true>(rel_tol > 0)));
  VELKOR_CHECK_ARGUMENT_SIZE(mat.cols(), mat.rows(), "the matrix is not square: mat.cols() is different from mat.rows()");
  VELKOR_CHECK_ARGUMENT_SIZE(mat.rows(), lowest_eigen_vector.size(),
                             "mat.rows() is different from the size of the power iteration");
  // When this is skipped, largest_eigen_value must already hold the estimate for the same mat,
  // since it is the shift below.
  if (compute_largest) run(mat);

  Vector& x = lowest_eigen_vector;
  Scalar b = x.norm();
  Scalar e = b;
  it = 0;
  for (;;) {
    // An iterate of zero norm (the operator annihilated it) has no direction left: the estimate is 0.
    if (!(b != Scalar(0))) {
      e = Scalar(0);
      break;
    }
    x /= b;
    work = x;
    x.noalias() = mat * work;
    x -= largest_eigen_value * work;
    e = x.norm();
    convergence_criteria = std::abs(b - e);
    if (convergence_criteria <= rel_tol * (std::max)(std::abs(e), std::abs(b))) break;
    ++it;
    if (it >= max_it) break;
    b = e;
  }
  // The shifted eigenvalues are zero or negative, so e is the largest distance below the shift:
  // eigenvalues 1 and 3 give e = 2 and 3 - 2 = 1.
  lowest_eigen_value = largest_eigen_value - e;
}

extern template struct PowerIterationAlgoTpl<Eigen::VectorXd>;
extern template void PowerIterationAlgoTpl<Eigen::VectorXd>::run<Eigen::MatrixXd>(const Eigen::MatrixXd&);
extern template void runPowerIterationMatrix<Eigen::VectorXd, Eigen::MatrixXd>(
    PowerIterationAlgoTpl<Eigen::VectorXd>&, const Eigen::MatrixBase<Eigen::MatrixXd>&);
extern template Eigen::VectorXd computeLargestEigenvector<Eigen::MatrixXd>(const Eigen::MatrixBase<Eigen::MatrixXd>&,
                                                                            const int, const double);

}  // namespace velkor
