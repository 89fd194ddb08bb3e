// Forward dynamics under rigid constraints for double scalars.
#include "velkor/algorithm/constrained-dynamics.hpp"

namespace velkor {
// Takes neither configuration, velocity nor torque, so what it prepares in Data depends on the
// model and the constraint list alone.
template void initConstraintDynamics(const Model&, Data&, const RigidConstraintModelVector&);
// ProximalSettings is a mutable reference here, so the solver can write back to it, and the
// caller's object has to outlive the call.
template const Eigen::VectorXd& constraintDynamics(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                   const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                   const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                   const RigidConstraintModelVector&, RigidConstraintDataVector&,
                                                   ProximalSettings&);
}  // namespace velkor
