// The contact solvers for double, over the three Delassus operators and dense or sparse G.
#include "velkor/algorithm/contact-solvers.hpp"

namespace velkor {

// These emit the ordinary members of both solvers. The solve methods are member templates and need
// the separate instantiations below, one for each operator or matrix type.
template struct ADMMContactSolverTpl<double>;
template struct PGSContactSolverTpl<double>;

// The expansion ends with its own semicolon, so the uses below have none. Operator is taken by
// non-const reference, which lets the solver change the operator during the iterations, and the
// two optional views may be left empty by the caller.
#define VELKOR_ADMM_SOLVE(Operator)                                                                              \
  template bool ADMMContactSolverTpl<double>::solve<Operator, Eigen::VectorXd, std::allocator<CoulombFrictionCone>, \
                                                    Eigen::VectorXd>(                                            \
      Operator&, const Eigen::MatrixBase<Eigen::VectorXd>&, const CoulombFrictionConeVector&,                    \
      const Eigen::MatrixBase<Eigen::VectorXd>&, const boost::optional<Eigen::Ref<const Eigen::VectorXd>>,       \
      const boost::optional<Eigen::Ref<const Eigen::VectorXd>>, bool, bool);
// The argument must hold no top-level comma, or the preprocessor would split it in two; a nested
// name such as this one passes whole.
VELKOR_ADMM_SOLVE(ContactCholeskyDecomposition::DelassusCholeskyExpression)
VELKOR_ADMM_SOLVE(DelassusOperatorDense)
VELKOR_ADMM_SOLVE(DelassusOperatorSparse)
#undef VELKOR_ADMM_SOLVE

template bool PGSContactSolverTpl<double>::solve<Eigen::MatrixXd, Eigen::VectorXd, std::allocator<CoulombFrictionCone>,
                                                 Eigen::Ref<Eigen::VectorXd>>(
    const Eigen::MatrixXd&, const Eigen::MatrixBase<Eigen::VectorXd>&, const CoulombFrictionConeVector&,
    const Eigen::DenseBase<Eigen::Ref<Eigen::VectorXd>>&, const double);
// G is const here, unlike the ADMM operator. The storage order and the int index type are part of
// the matrix type, so another index type would not match.
template bool
PGSContactSolverTpl<double>::solve<Eigen::SparseMatrix<double, Eigen::ColMajor, int>, Eigen::VectorXd,
                                   std::allocator<CoulombFrictionCone>, Eigen::Ref<Eigen::VectorXd>>(
    const Eigen::SparseMatrix<double, Eigen::ColMajor, int>&, const Eigen::MatrixBase<Eigen::VectorXd>&,
    const CoulombFrictionConeVector&, const Eigen::DenseBase<Eigen::Ref<Eigen::VectorXd>>&, const double);

}  // namespace velkor
