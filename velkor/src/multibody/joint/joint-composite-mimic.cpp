// Composite and mimic joints for double scalars, with their kinematics on dynamic vectors.
#include "velkor/multibody/joint/joints.hpp"

namespace velkor {

template struct JointModelCompositeTpl<double, 0, JointCollectionDefaultTpl>;
template struct JointDataCompositeTpl<double, 0, JointCollectionDefaultTpl>;
template struct JointModelMimicTpl<double, 0, JointCollectionDefaultTpl>;
template struct JointDataMimicTpl<double, 0, JointCollectionDefaultTpl>;

template void JointModelComposite::calc<Eigen::VectorXd>(JointDataComposite&,
                                                         const Eigen::MatrixBase<Eigen::VectorXd>&) const;
template void JointModelComposite::calc<Eigen::VectorXd, Eigen::VectorXd>(
    JointDataComposite&, const Eigen::MatrixBase<Eigen::VectorXd>&, const Eigen::MatrixBase<Eigen::VectorXd>&) const;
template void JointModelMimic::calc<Eigen::VectorXd>(JointDataMimic&, const Eigen::MatrixBase<Eigen::VectorXd>&) const;
template void JointModelMimic::calc<Eigen::VectorXd, Eigen::VectorXd>(
    JointDataMimic&, const Eigen::MatrixBase<Eigen::VectorXd>&, const Eigen::MatrixBase<Eigen::VectorXd>&) const;

}  // namespace velkor
