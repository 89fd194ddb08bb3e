// Derivatives of the constrained forward dynamics for double scalars.
#include "velkor/algorithm/constrained-dynamics-derivatives.hpp"

namespace velkor {
template void computeConstraintDynamicsDerivatives(const Model&, Data&, const RigidConstraintModelVector&,
                                                   RigidConstraintDataVector&, const ProximalSettings&);
}  // namespace velkor
