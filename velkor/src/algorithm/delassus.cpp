// Delassus matrix and its damped inverse for double scalars.
#include "velkor/algorithm/delassus.hpp"

namespace velkor {
// This and the branch variant below share one parameter list, so a caller can exchange them
// without touching the arguments.
template void computeDelassusMatrix(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                    const RigidConstraintModelVector&, RigidConstraintDataVector&,
                                    const Eigen::MatrixBase<Eigen::MatrixXd>&, const double);
template void computeBranchDelassusMatrix(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                          const RigidConstraintModelVector&, RigidConstraintDataVector&,
                                          const Eigen::MatrixBase<Eigen::MatrixXd>&, const double);
// Takes no configuration and no constraint datas: the branches depend on the model and the
// constraint list only. Data comes last here, unlike in the neighbouring functions.
template void updateDelassusBranches(const Model&, const RigidConstraintModelVector&, Data&);
// The two trailing flags are adjacent bools, so a swapped pair still compiles.
template void computeDampedDelassusMatrixInverse(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                 const RigidConstraintModelVector&, RigidConstraintDataVector&,
                                                 const Eigen::MatrixBase<Eigen::MatrixXd>&, const double, const bool,
                                                 const bool);
}  // namespace velkor
