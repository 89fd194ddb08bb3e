// Frame algorithms for double scalars, for whole vectors and matrices and for views of them.
#include "velkor/algorithm/frames.hpp"

namespace velkor {

// Template arguments are deduced from the exact type, so an owned vector and a view of one are
// distinct instantiations. These names keep the two families apart: VectorIn goes with MatrixOut,
// and ViewIn with ViewOut.
typedef Eigen::MatrixBase<Eigen::VectorXd> VectorIn;
typedef Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>> ViewIn;
// Outputs are also passed as const MatrixBase references, so that temporaries such as blocks can
// bind to them; the callee casts the const away to write.
typedef Eigen::MatrixBase<Data::Matrix6x> MatrixOut;
typedef Eigen::MatrixBase<Eigen::Ref<Data::Matrix6x>> ViewOut;

// Both placement updates write to Data and take no configuration, so they build on joint
// placements computed earlier.
template void updateFramePlacements(const Model&, Data&);
template const SE3& updateFramePlacement(const Model&, Data&, const FrameIndex);
// Takes the configuration itself, so it needs no earlier kinematics pass, unlike the updates
// above.
template void impl::framesForwardKinematics(const Model&, Data&, const VectorIn&);
template void impl::framesForwardKinematics(const Model&, Data&, const ViewIn&);
// The joint and placement form serves a frame that is not registered in the model; the next
// overload takes the index of a registered one.
template Motion getFrameVelocity(const Model&, const Data&, const JointIndex, const SE3&, const ReferenceFrame);
template Motion getFrameVelocity(const Model&, const Data&, const FrameIndex, const ReferenceFrame);
template Motion getFrameAcceleration(const Model&, const Data&, const JointIndex, const SE3&, const ReferenceFrame);
template Motion getFrameAcceleration(const Model&, const Data&, const FrameIndex, const ReferenceFrame);
// The classical acceleration adds the cross product of angular and linear velocity to the linear
// part of the spatial one. With angular velocity (0, 0, 2) and linear velocity (1, 0, 0) the added
// term is (0, 2, 0).
template Motion getFrameClassicalAcceleration(const Model&, const Data&, const JointIndex, const SE3&,
                                              const ReferenceFrame);
template Motion getFrameClassicalAcceleration(const Model&, const Data&, const FrameIndex, const ReferenceFrame);
// Data is const, so the joint Jacobians must already be in it.
template void getFrameJacobian(const Model&, const Data&, const JointIndex, const SE3&, const ReferenceFrame,
                               const MatrixOut&);
template void getFrameJacobian(const Model&, const Data&, const JointIndex, const SE3&, const ReferenceFrame,
                               const ViewOut&);
template void getFrameJacobian(const Model&, const Data&, const FrameIndex, const ReferenceFrame, const MatrixOut&);
template void getFrameJacobian(const Model&, const Data&, const FrameIndex, const ReferenceFrame, const ViewOut&);
template void impl::computeFrameJacobian(const Model&, Data&, const VectorIn&, const FrameIndex, const ReferenceFrame,
                                         const MatrixOut&);
template void impl::computeFrameJacobian(const Model&, Data&, const ViewIn&, const FrameIndex, const ReferenceFrame,
                                         const ViewOut&);
// Without a ReferenceFrame argument, the caller has no choice of the frame in which the columns
// are expressed.
template void impl::computeFrameJacobian(const Model&, Data&, const VectorIn&, const FrameIndex, const MatrixOut&);
template void impl::computeFrameJacobian(const Model&, Data&, const ViewIn&, const FrameIndex, const ViewOut&);
template void getFrameJacobianTimeVariation(const Model&, const Data&, const JointIndex, const SE3&,
                                            const ReferenceFrame, const MatrixOut&);
template void getFrameJacobianTimeVariation(const Model&, const Data&, const JointIndex, const SE3&,
                                            const ReferenceFrame, const ViewOut&);
template void getFrameJacobianTimeVariation(const Model&, const Data&, const FrameIndex, const ReferenceFrame,
                                            const MatrixOut&);
template void getFrameJacobianTimeVariation(const Model&, const Data&, const FrameIndex, const ReferenceFrame,
                                            const ViewOut&);
// Takes two vectors, configuration and velocity, because the time derivative of a Jacobian depends
// on both; the get variants above read the result of an earlier pass.
template void impl::frameJacobianTimeVariation(const Model&, Data&, const VectorIn&, const VectorIn&,
                                               const FrameIndex, const ReferenceFrame, const MatrixOut&);
template void impl::frameJacobianTimeVariation(const Model&, Data&, const ViewIn&, const ViewIn&, const FrameIndex,
                                               const ReferenceFrame, const ViewOut&);
// The result is returned by value, so it stays unchanged when Data is updated later.
template Inertia computeSupportedInertiaByFrame(const Model&, const Data&, const FrameIndex, const bool);
template Force computeSupportedForceByFrame(const Model&, const Data&, const FrameIndex);

}  // namespace velkor
