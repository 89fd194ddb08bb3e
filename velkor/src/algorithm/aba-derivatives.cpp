// ABA derivatives for double scalars, for owned vectors and for read-only views of them.
#include "velkor/algorithm/aba-derivatives.hpp"

namespace velkor {
namespace impl {
// Explicit instantiation definitions, which make the compiler emit the code of both overloads
// here, without and with external forces. One VECTOR types all three vector arguments, so a call
// mixing an owned vector with a view matches neither expansion.
#define VELKOR_ABA_DERIVATIVES_INSTANTIATE(VECTOR)                                                           \
  template void computeABADerivatives(const Model&, Data&, const Eigen::MatrixBase<VECTOR>&,                  \
                                      const Eigen::MatrixBase<VECTOR>&, const Eigen::MatrixBase<VECTOR>&);    \
  template void computeABADerivatives(const Model&, Data&, const Eigen::MatrixBase<VECTOR>&,                  \
                                      const Eigen::MatrixBase<VECTOR>&, const Eigen::MatrixBase<VECTOR>&,     \
                                      const internal::DerivativeForceVector&);
VELKOR_ABA_DERIVATIVES_INSTANTIATE(Eigen::VectorXd)
VELKOR_ABA_DERIVATIVES_INSTANTIATE(Eigen::Ref<const Eigen::VectorXd>)
#undef VELKOR_ABA_DERIVATIVES_INSTANTIATE
}  // namespace impl
// The overloads without vector arguments do not depend on VECTOR. They stand outside the macro
// because its second expansion would repeat the same explicit instantiation, which the language
// forbids.
template void computeABADerivatives(const Model&, Data&);
template void computeABADerivatives(const Model&, Data&, const internal::DerivativeForceVector&);
}  // namespace velkor
