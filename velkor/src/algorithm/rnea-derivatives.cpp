// RNEA derivatives for double scalars, for owned vectors and for read-only views of them.
#include "velkor/algorithm/rnea-derivatives.hpp"

namespace velkor {
namespace internal {
// Emits the RNEA derivatives in two layers: internal steps with fixed vector types, and impl entry
// points expanded for each kind of input vector. The internal steps take the external forces by
// pointer, whereas impl takes them by reference or has an overload without them.
template void rneaDerivativeForces(const Model&, Data&, const DerivativeForceVector*, bool, bool);
template void rneaDerivativeState(const Model&, Data&, const DerivativeOutputs<double, 0>::ConstVector&,
                                  const DerivativeOutputs<double, 0>::ConstVector&,
                                  const DerivativeOutputs<double, 0>::ConstVector&, const DerivativeForceVector*,
                                  bool);
}  // namespace internal
namespace impl {
// VECTOR changes the input vectors alone; the output types are the same in both expansions. Of the
// three outputs of computeRNEADerivatives, the first two are Data::RowMatrixXs and the last is
// MatrixXd, so passing a MatrixXd for one of the first two asks for an instance that is not
// emitted here. The two overloads differ by the force vector placed before the outputs.
#define VELKOR_RNEA_DERIVATIVES_INSTANTIATE(VECTOR)                                                               \
  template void computeGeneralizedGravityDerivatives(const Model&, Data&, const Eigen::MatrixBase<VECTOR>&,        \
                                                     const Eigen::MatrixBase<Eigen::MatrixXd>&);                   \
  template void computeStaticTorqueDerivatives(const Model&, Data&, const Eigen::MatrixBase<VECTOR>&,              \
                                               const internal::DerivativeForceVector&,                             \
                                               const Eigen::MatrixBase<Eigen::MatrixXd>&);                         \
  template void computeRNEADerivatives(const Model&, Data&, const Eigen::MatrixBase<VECTOR>&,                      \
                                       const Eigen::MatrixBase<VECTOR>&, const Eigen::MatrixBase<VECTOR>&,         \
                                       const Eigen::MatrixBase<Data::RowMatrixXs>&,                                \
                                       const Eigen::MatrixBase<Data::RowMatrixXs>&,                                \
                                       const Eigen::MatrixBase<Eigen::MatrixXd>&);                                 \
  template void computeRNEADerivatives(const Model&, Data&, const Eigen::MatrixBase<VECTOR>&,                      \
                                       const Eigen::MatrixBase<VECTOR>&, const Eigen::MatrixBase<VECTOR>&,         \
                                       const internal::DerivativeForceVector&,                                     \
                                       const Eigen::MatrixBase<Data::RowMatrixXs>&,                                \
                                       const Eigen::MatrixBase<Data::RowMatrixXs>&,                                \
                                       const Eigen::MatrixBase<Eigen::MatrixXd>&);
// Gives, for example, computeGeneralizedGravityDerivatives for a MatrixBase<VectorXd> input; the
// next line gives the same four functions for views. Each VECTOR may be expanded once, as a repeat
// would define the same instances again.
VELKOR_RNEA_DERIVATIVES_INSTANTIATE(Eigen::VectorXd)
VELKOR_RNEA_DERIVATIVES_INSTANTIATE(Eigen::Ref<const Eigen::VectorXd>)
#undef VELKOR_RNEA_DERIVATIVES_INSTANTIATE
}  // namespace impl
}  // namespace velkor
