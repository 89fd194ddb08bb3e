// Impulse dynamics on rigid constraint models for double scalars.
#include "velkor/algorithm/impulse-dynamics.hpp"

namespace velkor {
template const Eigen::VectorXd& impulseDynamics(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                const RigidConstraintModelVector&, RigidConstraintDataVector&,
                                                const double, const ProximalSettings&);
}  // namespace velkor
