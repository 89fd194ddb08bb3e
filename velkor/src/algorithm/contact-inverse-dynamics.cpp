// Contact forces in friction cones and the inverse dynamics under them, for double scalars.
#include "velkor/algorithm/contact-inverse-dynamics.hpp"

namespace velkor {
template const Eigen::VectorXd& computeContactForces(
    const Model&, Data&, const Eigen::VectorXd&, const RigidConstraintModelVector&, RigidConstraintDataVector&,
    const CoulombFrictionConeVector&, const Eigen::VectorXd&, const Eigen::VectorXd&, ProximalSettings&,
    const boost::optional<Eigen::VectorXd>&);
template const Eigen::VectorXd& contactInverseDynamics(
    const Model&, Data&, const Eigen::VectorXd&, const Eigen::VectorXd&, const Eigen::VectorXd&, const double,
    const RigidConstraintModelVector&, RigidConstraintDataVector&, const CoulombFrictionConeVector&,
    const Eigen::VectorXd&, const Eigen::VectorXd&, ProximalSettings&, const boost::optional<Eigen::VectorXd>&);
}  // namespace velkor
