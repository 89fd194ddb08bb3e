// Composite and mimic joints for double scalars, with their kinematics on dynamic vectors and on read-only views of them.
#include "velkor/multibody/joint/joints.hpp"

namespace velkor {

template struct JointModelCompositeTpl<double, 0, JointCollectionDefaultTpl>;
template struct JointDataCompositeTpl<double, 0, JointCollectionDefaultTpl>;
template struct JointModelMimicTpl<double, 0, JointCollectionDefaultTpl>;
template struct JointDataMimicTpl<double, 0, JointCollectionDefaultTpl>;

VELKOR_COMPOSITE_MIMIC_CALC(, Eigen::VectorXd)
VELKOR_COMPOSITE_MIMIC_CALC(, Eigen::Ref<const Eigen::VectorXd>)

}  // namespace velkor
