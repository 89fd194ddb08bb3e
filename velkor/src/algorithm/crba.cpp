// The joint-space inertia for double scalars, for owned vectors and for read-only views of them (the world
// convention's passes in crba-world.cpp), and the whole matrix as the module returns it.
#include "velkor/algorithm/crba.hpp"

#include "velkor/algorithm/extras/crba-gaps.hpp"

namespace velkor {
template const Eigen::MatrixXd& crbaLocalConvention(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&);
template const Eigen::MatrixXd& crbaLocalConvention(const Model&, Data&,
                                                    const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&);
template const Eigen::MatrixXd& crba(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                     const Convention);
template const Eigen::MatrixXd& crba(const Model&, Data&, const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&,
                                     const Convention);
template void internal::checkCrbaArguments(const Model&, const Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                           const Convention);
template void internal::checkCrbaArguments(const Model&, const Data&,
                                           const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&,
                                           const Convention);
template void internal::crbaWholeMatrix(const Model&, Data&,
                                        const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&, const Convention,
                                        double*);
}  // namespace velkor
