// The generic joint model and data for double scalars, with their kinematics on dynamic vectors.
#include "velkor/multibody/joint/joints.hpp"

namespace velkor {

template struct JointModelTpl<double, 0, JointCollectionDefaultTpl>;
template struct JointDataTpl<double, 0, JointCollectionDefaultTpl>;

template void JointModelTpl<double, 0, JointCollectionDefaultTpl>::calc<Eigen::VectorXd>(
    JointData&, const Eigen::MatrixBase<Eigen::VectorXd>&) const;
template void JointModelTpl<double, 0, JointCollectionDefaultTpl>::calc<Eigen::VectorXd, Eigen::VectorXd>(
    JointData&, const Eigen::MatrixBase<Eigen::VectorXd>&, const Eigen::MatrixBase<Eigen::VectorXd>&) const;

template SE3 jointDataPlacement(const JointData&);
template Eigen::Matrix<double, 6, Eigen::Dynamic> jointDataMotionSubspace(const JointData&);
template Motion jointDataVelocity(const JointData&);
template Motion jointDataBiasAcceleration(const JointData&);

}  // namespace velkor
