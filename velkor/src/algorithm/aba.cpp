// Forward dynamics for double scalars, for owned vectors and for read-only views of them.
#include "velkor/algorithm/aba.hpp"

namespace velkor {
#define VELKOR_ABA_INSTANTIATE(V)                                                                         \
  template const Eigen::VectorXd& abaLocalConvention(const Model&, Data&, const Eigen::MatrixBase<V>&,    \
                                                     const Eigen::MatrixBase<V>&, const Eigen::MatrixBase<V>&); \
  template const Eigen::VectorXd& abaLocalConventionWithExternalForces(                                   \
      const Model&, Data&, const Eigen::MatrixBase<V>&, const Eigen::MatrixBase<V>&, const Eigen::MatrixBase<V>&, \
      const std::vector<Force, Eigen::aligned_allocator<Force>>&);
VELKOR_ABA_INSTANTIATE(Eigen::VectorXd)
VELKOR_ABA_INSTANTIATE(Eigen::Ref<const Eigen::VectorXd>)
#undef VELKOR_ABA_INSTANTIATE
}  // namespace velkor
