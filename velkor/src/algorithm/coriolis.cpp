// The Coriolis matrix for double scalars, for owned vectors and for read-only views of them.
#include "velkor/algorithm/coriolis.hpp"

namespace velkor {
namespace impl {
template const Eigen::MatrixXd& computeCoriolisMatrix(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                      const Eigen::MatrixBase<Eigen::VectorXd>&);
template const Eigen::MatrixXd& computeCoriolisMatrix(const Model&, Data&,
                                                      const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&,
                                                      const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&);
}  // namespace impl
template const Eigen::MatrixXd& getCoriolisMatrix(const Model&, Data&);
}  // namespace velkor
