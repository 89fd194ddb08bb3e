// Forward kinematics for double scalars, for whole vectors and for read-only views of them.
#include "velkor/algorithm/kinematics.hpp"

namespace velkor {

// Emits forward kinematics with one, two or three vectors, each for plain vectors and for views.
// The vectors of one call share a type, so a mixed call is not covered by this list.
typedef Eigen::MatrixBase<Eigen::VectorXd> VectorIn;
typedef Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>> ViewIn;

template void updateGlobalPlacements(const Model&, Data&);
template void impl::forwardKinematics(const Model&, Data&, const VectorIn&);
template void impl::forwardKinematics(const Model&, Data&, const VectorIn&, const VectorIn&);
template void impl::forwardKinematics(const Model&, Data&, const VectorIn&, const VectorIn&, const VectorIn&);
template void impl::forwardKinematics(const Model&, Data&, const ViewIn&);
template void impl::forwardKinematics(const Model&, Data&, const ViewIn&, const ViewIn&);
template void impl::forwardKinematics(const Model&, Data&, const ViewIn&, const ViewIn&, const ViewIn&);
// The three getters take a const Data and no vectors, so what they return reflects the last
// kinematics call that filled data. The Motion comes back by value and stays valid when data
// changes later.
template Motion getVelocity(const Model&, const Data&, const JointIndex, const ReferenceFrame);
template Motion getAcceleration(const Model&, const Data&, const JointIndex, const ReferenceFrame);
template Motion getClassicalAcceleration(const Model&, const Data&, const JointIndex, const ReferenceFrame);

}  // namespace velkor
