// Rigid constraint models and datas for double scalars.
#include "velkor/algorithm/contact-info.hpp"

namespace velkor {
// Instantiating the two structs emits their ordinary members but not their member templates, which
// is why the constructor, checkAgainst and updatePlacements follow one by one.
template struct RigidConstraintModelTpl<double, 0>;
template struct RigidConstraintDataTpl<double, 0>;
template RigidConstraintModel::RigidConstraintModelTpl(ContactType, const Model&, JointIndex, const SE3&, JointIndex,
                                                       const SE3&, ReferenceFrame);
template void RigidConstraintModel::checkAgainst(const Model&) const;
template void RigidConstraintModel::updatePlacements(const Model&, const Data&, RigidConstraintData&) const;
}  // namespace velkor
