// Forward dynamics for double scalars, in both conventions, for owned vectors and for read-only views of them.
#include "velkor/algorithm/aba.hpp"

namespace velkor {
// NAME is pasted in front of WithExternalForces, so abaLocalConvention also yields
// abaLocalConventionWithExternalForces. The force container is spelled with its aligned allocator
// because the allocator is part of the vector's type and the signature has to match the template.
#define VELKOR_ABA_INSTANTIATE(NAME, V)                                                         \
  template const Eigen::VectorXd& NAME(const Model&, Data&, const Eigen::MatrixBase<V>&,        \
                                       const Eigen::MatrixBase<V>&, const Eigen::MatrixBase<V>&); \
  template const Eigen::VectorXd& NAME##WithExternalForces(                                     \
      const Model&, Data&, const Eigen::MatrixBase<V>&, const Eigen::MatrixBase<V>&,            \
      const Eigen::MatrixBase<V>&, const std::vector<Force, Eigen::aligned_allocator<Force>>&);
// Two conventions times two vector types, each expansion giving two functions, makes eight
// instantiations.
VELKOR_ABA_INSTANTIATE(abaLocalConvention, Eigen::VectorXd)
VELKOR_ABA_INSTANTIATE(abaLocalConvention, Eigen::Ref<const Eigen::VectorXd>)
VELKOR_ABA_INSTANTIATE(abaWorldConvention, Eigen::VectorXd)
VELKOR_ABA_INSTANTIATE(abaWorldConvention, Eigen::Ref<const Eigen::VectorXd>)
#undef VELKOR_ABA_INSTANTIATE
}  // namespace velkor
