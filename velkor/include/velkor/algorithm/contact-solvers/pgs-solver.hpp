#pragma once
// Projected Gauss-Seidel solver of the frictional contact problem: find forces x, one block per Coulomb cone,
// such that x lies in the cones and the contact velocities G x + g satisfy the Coulomb law, by sweeps over
// the contacts with over-relaxation.

#include <Eigen/Core>
#include <Eigen/SparseCore>
#include <vector>

#include "velkor/algorithm/contact-solvers/cone-operations.hpp"
#include "velkor/algorithm/contact-solvers/contact-solver-base.hpp"
#include "velkor/algorithm/friction-cones.hpp"

namespace velkor {

template <typename _Scalar>
struct PGSContactSolverTpl : ContactSolverBaseTpl<_Scalar> {
  typedef _Scalar Scalar;
  typedef ContactSolverBaseTpl<Scalar> Base;
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, 1> VectorXs;
  typedef Eigen::Matrix<Scalar, 3, 1> Vector3;

  /// A negative size gives a solver of size 0 (every solve then refuses its arguments by their size).
  explicit PGSContactSolverTpl(const int problem_dim)
      : Base(problem_dim), x(problem_dim > 0 ? problem_dim : 0), x_previous(problem_dim > 0 ? problem_dim : 0) {}

  /// Solves the problem (G, g, cones) from the guess `x_sol`, which receives the result. G is a dense matrix
  /// or a column-major sparse matrix. Returns true when a stopping test passed within max_it sweeps.
  /// Refused (std::invalid_argument, nothing changed): over_relax outside ]0, 2[, sizes that differ from the
  /// problem size, more cones than fit, and a diagonal entry of G that is not positive in a cone's rows.
  template <typename MatrixLike, typename VectorLike, typename ConeAllocator, typename VectorLikeOut>
  bool solve(const MatrixLike& G, const Eigen::MatrixBase<VectorLike>& g,
             const std::vector<CoulombFrictionConeTpl<Scalar>, ConeAllocator>& cones,
             const Eigen::DenseBase<VectorLikeOut>& x_sol, const Scalar over_relax = Scalar(1));

 protected:
  VectorXs x;           ///< working iterate
  VectorXs x_previous;  ///< iterate at the start of the current sweep
};

typedef PGSContactSolverTpl<double> PGSContactSolver;

}  // namespace velkor

#include "velkor/algorithm/contact-solvers/pgs-solver.hxx"
