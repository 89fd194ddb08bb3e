// The generic joint model and data for double scalars and their dense accessors.
#include "velkor/multibody/joint/joints.hpp"

namespace velkor {

template struct JointModelTpl<double, 0, JointCollectionDefaultTpl>;
template struct JointDataTpl<double, 0, JointCollectionDefaultTpl>;

template SE3 jointDataPlacement(const JointData&);
template Eigen::Matrix<double, 6, Eigen::Dynamic> jointDataMotionSubspace(const JointData&);
template Motion jointDataVelocity(const JointData&);
template Motion jointDataBiasAcceleration(const JointData&);

}  // namespace velkor
