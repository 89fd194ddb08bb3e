// computeAllTerms for double scalars, for owned vectors and for read-only views of them.
#include "velkor/algorithm/compute-all-terms.hpp"

namespace velkor {
template void impl::computeAllTerms(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                    const Eigen::MatrixBase<Eigen::VectorXd>&);
template void impl::computeAllTerms(const Model&, Data&, const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&,
                                    const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&);
}  // namespace velkor
