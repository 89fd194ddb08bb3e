// The contact Cholesky decomposition and the Delassus operators for double scalars.
#include "velkor/algorithm/contact-cholesky.hpp"

namespace velkor {

namespace internal {
// Never returns normally: each call throws std::invalid_argument. With expected 6 and got 5 the
// text reads "expected 6, got 5", followed by the hint on its own line.
void throwDelassusSize(Eigen::Index expected, Eigen::Index got, const char* hint) {
  throw std::invalid_argument("wrong argument size: expected " + std::to_string(expected) + ", got " +
                              std::to_string(got) + "\nhint: " + hint + "\n");
}
// Refuses NaN and both infinities, and nothing else: zero and negative dampings pass, and so does
// an empty vector. The length is not compared here.
void checkDampings(const Eigen::Ref<const Eigen::VectorXd>& mus, Eigen::Index) {
  for (Eigen::Index k = 0; k < mus.size(); ++k)
    if (!std::isfinite(mus[k])) throw std::invalid_argument("The damping terms should be finite.");
}
}  // namespace internal

// Member templates are not covered by instantiating their class, so each constructor and method
// template is listed with its exact argument types.
template ContactCholeskyDecomposition::ContactCholeskyDecompositionTpl(const Model&);
template ContactCholeskyDecomposition::ContactCholeskyDecompositionTpl(const Model&, const RigidConstraintModelVector&);
template void ContactCholeskyDecomposition::allocate(const Model&, const RigidConstraintModelVector&);
template void ContactCholeskyDecomposition::compute(const Model&, Data&, const RigidConstraintModelVector&,
                                                    RigidConstraintDataVector&,
                                                    const Eigen::MatrixBase<Eigen::VectorXd>&);
// One damping value for all constraint rows, where the overload above takes a vector of them.
template void ContactCholeskyDecomposition::compute(const Model&, Data&, const RigidConstraintModelVector&,
                                                    RigidConstraintDataVector&, const double);
template void ContactCholeskyDecomposition::updateDamping(const Eigen::MatrixBase<Eigen::VectorXd>&);
// The solves are const and return by value, so they rely on an earlier compute and leave the
// right-hand side untouched.
template Eigen::MatrixXd ContactCholeskyDecomposition::solve(const Eigen::MatrixBase<Eigen::MatrixXd>&) const;
template Eigen::VectorXd ContactCholeskyDecomposition::solve(const Eigen::MatrixBase<Eigen::VectorXd>&) const;

}  // namespace velkor
