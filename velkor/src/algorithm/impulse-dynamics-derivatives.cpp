// Impulse-dynamics derivatives for double scalars.
#include "velkor/algorithm/impulse-dynamics-derivatives.hpp"

namespace velkor {
// Emits one compiled instance of the header's template for fixed matrix types. The four matrices
// come as const MatrixBase references, Eigen's usual way to accept a writable expression, so const
// here does not promise they stay unchanged.
template void computeImpulseDynamicsDerivatives(const Model&, Data&, const RigidConstraintModelVector&,
                                                RigidConstraintDataVector&, const double, const ProximalSettings&,
                                                const Eigen::MatrixBase<Data::RowMatrixXs>&,
                                                const Eigen::MatrixBase<Data::RowMatrixXs>&,
                                                const Eigen::MatrixBase<Data::MatrixXs>&,
                                                const Eigen::MatrixBase<Data::MatrixXs>&);
}  // namespace velkor
