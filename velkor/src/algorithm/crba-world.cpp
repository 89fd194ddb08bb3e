// The joint-space inertia in the world convention for double scalars, for owned vectors and for read-only views
// of them. A unit of its own: crba.cpp is compiled with raised inlining limits for the local convention's
// passes, whose budget the world passes would share, and which would change their code for nothing.
#include "velkor/algorithm/crba.hpp"

namespace velkor {
template const Eigen::MatrixXd& crbaWorldConvention(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&);
template const Eigen::MatrixXd& crbaWorldConvention(const Model&, Data&,
                                                    const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&);
}  // namespace velkor
