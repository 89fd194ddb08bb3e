/*
 * Gathers both contact solvers behind one include and declares their double instantiations extern,
 * so that including units link against shared instances instead of generating their own.
 * Instantiating a class template does not instantiate its member templates, which is why solve
 * gets separate declarations per operator or matrix type. Other argument types are still
 * instantiated implicitly from the .hxx files.
 */
#pragma once
// The contact solvers (ADMM and projected Gauss-Seidel) with their instances for double.

#include <Eigen/SparseCore>

#include "velkor/algorithm/contact-cholesky.hpp"
#include "velkor/algorithm/contact-solvers/admm-solver.hpp"
#include "velkor/algorithm/contact-solvers/pgs-solver.hpp"
#include "velkor/algorithm/delassus-operators.hpp"

namespace velkor {

extern template struct ADMMContactSolverTpl<double>;
extern template struct PGSContactSolverTpl<double>;

// These types must match the declaration of solve in admm-solver.hpp exactly, the optional guesses
// and both flags included, so a signature change there has to be repeated here.
#define VELKOR_ADMM_SOLVE_EXTERN(Operator)                                                                      \
  extern template bool                                                                                          \
  ADMMContactSolverTpl<double>::solve<Operator, Eigen::VectorXd, std::allocator<CoulombFrictionCone>,           \
                                      Eigen::VectorXd>(                                                         \
      Operator&, const Eigen::MatrixBase<Eigen::VectorXd>&, const CoulombFrictionConeVector&,                   \
      const Eigen::MatrixBase<Eigen::VectorXd>&, const boost::optional<Eigen::Ref<const Eigen::VectorXd>>,      \
      const boost::optional<Eigen::Ref<const Eigen::VectorXd>>, bool, bool);
// Each operator listed needs a matching explicit instantiation definition in the program,
// otherwise callers can fail at link time.
VELKOR_ADMM_SOLVE_EXTERN(ContactCholeskyDecomposition::DelassusCholeskyExpression)
VELKOR_ADMM_SOLVE_EXTERN(DelassusOperatorDense)
VELKOR_ADMM_SOLVE_EXTERN(DelassusOperatorSparse)
#undef VELKOR_ADMM_SOLVE_EXTERN

extern template bool
PGSContactSolverTpl<double>::solve<Eigen::MatrixXd, Eigen::VectorXd, std::allocator<CoulombFrictionCone>,
                                   Eigen::Ref<Eigen::VectorXd>>(const Eigen::MatrixXd&,
                                                                const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                                const CoulombFrictionConeVector&,
                                                                const Eigen::DenseBase<Eigen::Ref<Eigen::VectorXd>>&,
                                                                const double);
// The result is passed as an Eigen::Ref, so this one instance serves whole vectors and contiguous
// segments alike.
extern template bool
PGSContactSolverTpl<double>::solve<Eigen::SparseMatrix<double, Eigen::ColMajor, int>, Eigen::VectorXd,
                                   std::allocator<CoulombFrictionCone>, Eigen::Ref<Eigen::VectorXd>>(
    const Eigen::SparseMatrix<double, Eigen::ColMajor, int>&, const Eigen::MatrixBase<Eigen::VectorXd>&,
    const CoulombFrictionConeVector&, const Eigen::DenseBase<Eigen::Ref<Eigen::VectorXd>>&, const double);

}  // namespace velkor
