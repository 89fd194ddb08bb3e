#pragma once
// Power iteration: the dominant eigenvector and eigenvalue of a square linear operator. Used directly by
// the linear-algebra utilities and, later, by the contact solvers on Delassus operators.

#include <Eigen/Core>
#include <cmath>
#include <limits>

#include "velkor/macros.hpp"

namespace velkor {

/// The condition `expr` for real scalars (Scalar is always real here); keeps the check's text readable.
template <typename Scalar, bool default_value>
inline bool check_expression_if_real(bool expr) {
  return expr;
}

/// State of a power iteration over vectors of type VectorLike (a dense dynamic column vector).
///
/// After `run`, `principal_eigen_vector` holds the operator applied to the last normalised iterate (not
/// normalised again: its norm is `largest_eigen_value`), and `it` the number of iterations counted.
template <typename _VectorLike>
struct PowerIterationAlgoTpl {
  typedef typename Eigen::internal::remove_all<_VectorLike>::type VectorLike;
  typedef typename VectorLike::Scalar Scalar;
  typedef typename VectorLike::PlainObject Vector;

  explicit PowerIterationAlgoTpl(const Eigen::Index size, const int max_it = 10, const Scalar rel_tol = Scalar(1e-8))
      : principal_eigen_vector(size),
        lowest_eigen_vector(size),
        largest_eigen_value((std::numeric_limits<Scalar>::min)()),
        lowest_eigen_value((std::numeric_limits<Scalar>::max)()),
        max_it(max_it),
        it(0),
        rel_tol(rel_tol),
        convergence_criteria((std::numeric_limits<Scalar>::max)()),
        work(size) {
    reset();
    work.setZero();
  }

  /// Restarts from the normalised all-ones vector and the initial estimates; the settings, the counter and
  /// the last convergence measure stay.
  void reset() {
    const Scalar entry = Scalar(1) / std::sqrt(Scalar(principal_eigen_vector.size()));
    principal_eigen_vector.fill(entry);
    lowest_eigen_vector.fill(entry);
    largest_eigen_value = (std::numeric_limits<Scalar>::min)();
    lowest_eigen_value = (std::numeric_limits<Scalar>::max)();
  }

  /// Iterates on the square operator `mat` (anything with rows(), cols() and a product with a vector),
  /// starting from the current `principal_eigen_vector`. Allocates nothing.
  template <typename MatrixLike>
  void run(const MatrixLike& mat);

  /// Estimates the lowest eigenvalue of a symmetric positive semi-definite operator by the power iteration on
  /// the shifted operator mat - largest_eigen_value * I, after `run` when `compute_largest` is true.
  template <typename MatrixLike>
  void lowest(const MatrixLike& mat, const bool compute_largest = true);

  Vector principal_eigen_vector;  ///< last iterate times the operator (size)
  Vector lowest_eigen_vector;     ///< left for the lowest-eigenvalue variant (size)
  Scalar largest_eigen_value;     ///< norm of the last iterate
  Scalar lowest_eigen_value;      ///< not computed by `run`
  int max_it;                     ///< maximal number of iterations (at least 1)
  int it;                         ///< iterations counted by the last run
  Scalar rel_tol;                 ///< relative tolerance on successive eigenvalue estimates (positive)
  Scalar convergence_criteria;    ///< |b - e| of the last iteration

 protected:
  Vector work;  ///< the normalised iterate (size)
};

/// Runs the power iteration of `algo` on the dense matrix `mat`.
template <typename VectorLike, typename MatrixDerived>
void runPowerIterationMatrix(PowerIterationAlgoTpl<VectorLike>& algo, const Eigen::MatrixBase<MatrixDerived>& mat) {
  algo.run(mat.derived());
}

/// The power-iteration estimate of the dominant eigenvector of the square matrix `mat`, from the
/// normalised all-ones vector; its norm is the dominant eigenvalue estimate.
template <typename MatrixDerived>
typename Eigen::Matrix<typename MatrixDerived::Scalar, Eigen::Dynamic, 1> computeLargestEigenvector(
    const Eigen::MatrixBase<MatrixDerived>& mat, const int max_it = 10,
    const typename MatrixDerived::Scalar rel_tol = 1e-8) {
  PowerIterationAlgoTpl<Eigen::Matrix<typename MatrixDerived::Scalar, Eigen::Dynamic, 1>> algo(mat.rows(), max_it,
                                                                                                rel_tol);
  runPowerIterationMatrix(algo, mat);
  return algo.principal_eigen_vector;
}

/// The eigenvalue that goes with a vector returned by computeLargestEigenvector: its Euclidean norm (the
/// Frobenius norm for a matrix argument; 0 when it is empty).
template <typename MatrixDerived>
typename MatrixDerived::Scalar retrieveLargestEigenvalue(const Eigen::MatrixBase<MatrixDerived>& eigenvector) {
  return eigenvector.norm();
}

}  // namespace velkor

#include "velkor/math/power-iteration.hxx"
