// Centroidal derivatives for double scalars, for owned vectors and for read-only views of them.
#include "velkor/algorithm/centroidal-derivatives.hpp"

namespace velkor {
namespace impl {
// Only the three input vectors vary with VECTOR. The four outputs have the fixed type
// CentroidalDerivativeOutput, so callers with different matrix types do not multiply the
// instantiations.
#define VELKOR_CENTROIDAL_DERIVATIVES_INSTANTIATE(VECTOR)                                                        \
  template void computeCentroidalDynamicsDerivatives(                                                             \
      const Model&, Data&, const Eigen::MatrixBase<VECTOR>&, const Eigen::MatrixBase<VECTOR>&,                    \
      const Eigen::MatrixBase<VECTOR>&, CentroidalDerivativeOutput, CentroidalDerivativeOutput,                   \
      CentroidalDerivativeOutput, CentroidalDerivativeOutput);
VELKOR_CENTROIDAL_DERIVATIVES_INSTANTIATE(Eigen::VectorXd)
VELKOR_CENTROIDAL_DERIVATIVES_INSTANTIATE(Eigen::Ref<const Eigen::VectorXd>)
#undef VELKOR_CENTROIDAL_DERIVATIVES_INSTANTIATE
}  // namespace impl
// This overload takes no vectors, only Model, Data and the four outputs. It is therefore
// instantiated once, outside the macro and outside impl, where the template of this name lives.
template void getCentroidalDynamicsDerivatives(const Model&, Data&, CentroidalDerivativeOutput,
                                               CentroidalDerivativeOutput, CentroidalDerivativeOutput,
                                               CentroidalDerivativeOutput);
}  // namespace velkor
