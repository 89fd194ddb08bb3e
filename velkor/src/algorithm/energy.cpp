// Energies for double scalars, for owned vectors and for read-only views of them.
#include "velkor/algorithm/energy.hpp"

namespace velkor {
// The three overloads without vectors work from the state already held in Data, so the matching
// kinematics must have run first.
template double computeKineticEnergy(const Model&, Data&);
template double computePotentialEnergy(const Model&, Data&);
template double computeMechanicalEnergy(const Model&, Data&);
// One V serves both the configuration and the velocity, so an owned vector paired with a view is
// not instantiated. Potential energy takes a single vector because it does not depend on velocity.
#define VELKOR_ENERGY_INSTANTIATE(V)                                                                                  \
  template double impl::computeKineticEnergy(const Model&, Data&, const Eigen::MatrixBase<V>&,                       \
                                             const Eigen::MatrixBase<V>&);                                           \
  template double impl::computePotentialEnergy(const Model&, Data&, const Eigen::MatrixBase<V>&);                    \
  template double impl::computeMechanicalEnergy(const Model&, Data&, const Eigen::MatrixBase<V>&,                    \
                                                const Eigen::MatrixBase<V>&);
VELKOR_ENERGY_INSTANTIATE(Eigen::VectorXd)
VELKOR_ENERGY_INSTANTIATE(Eigen::Ref<const Eigen::VectorXd>)
#undef VELKOR_ENERGY_INSTANTIATE
}  // namespace velkor
