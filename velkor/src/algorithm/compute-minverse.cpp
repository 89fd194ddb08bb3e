// The inverse joint-space inertia for double scalars.
#include "velkor/algorithm/compute-minverse.hpp"

namespace velkor {
template const Data::RowMatrixXs& computeMinverse(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&);
template const Data::RowMatrixXs& computeMinverse(const Model&, Data&,
                                                  const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&);
// With no configuration argument, this overload depends on what an earlier pass has left in Data;
// the two above take the configuration as an owned vector or a read-only view.
template const Data::RowMatrixXs& computeMinverse(const Model&, Data&);
}  // namespace velkor
