// Kinematic regressors for double scalars.
#include "velkor/algorithm/kinematic-regressor.hpp"

namespace velkor {

// Emits the kinematic regressors in two forms, one that writes into a matrix of the caller and one
// that returns a new matrix. The forms share their names and are told apart by the trailing output
// argument.
typedef Eigen::MatrixBase<Data::Matrix6x> MatrixOut;

template void computeJointKinematicRegressor(const Model&, const Data&, const JointIndex, const ReferenceFrame,
                                             const SE3&, const MatrixOut&);
// Same as the overload above without the SE3 argument.
template void computeJointKinematicRegressor(const Model&, const Data&, const JointIndex, const ReferenceFrame,
                                             const MatrixOut&);
// Data is not const here, unlike in the joint versions, so a call may change it and needs
// exclusive access to it.
template void computeFrameKinematicRegressor(const Model&, Data&, const FrameIndex, const ReferenceFrame,
                                             const MatrixOut&);
template Data::Matrix6x computeJointKinematicRegressor(const Model&, const Data&, const JointIndex,
                                                       const ReferenceFrame, const SE3&);
template Data::Matrix6x computeJointKinematicRegressor(const Model&, const Data&, const JointIndex,
                                                       const ReferenceFrame);
template Data::Matrix6x computeFrameKinematicRegressor(const Model&, Data&, const FrameIndex, const ReferenceFrame);

}  // namespace velkor
