#pragma once
// Operational frames: world placements data.oMf from the joint placements, frame velocities and
// accelerations in the WORLD, LOCAL or LOCAL_WORLD_ALIGNED frame, and frame Jacobians. A frame is either a
// frame of the model (by index) or any placement fixed on a joint's body (joint index and placement in the
// joint frame).

#include <Eigen/Core>

#include "velkor/algorithm/jacobian.hpp"
#include "velkor/algorithm/kinematics.hpp"

namespace velkor {

/// data.oMf of every frame from data.oMi.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void updateFramePlacements(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                           DataTpl<Scalar, Options, JointCollectionTpl>& data);

/// data.oMf[frame_id] from data.oMi; returns it.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
const SE3Tpl<Scalar, Options>& updateFramePlacement(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                                    DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                                    const FrameIndex frame_id);

namespace impl {
/// Forward kinematics at q, then data.oMf.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
void framesForwardKinematics(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                             DataTpl<Scalar, Options, JointCollectionTpl>& data,
                             const Eigen::MatrixBase<ConfigVectorType>& q);
}  // namespace impl
using impl::framesForwardKinematics;

/// Spatial velocity of the frame at `placement` on joint `joint_id`, expressed in `rf` (from data.v, data.oMi).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
MotionTpl<Scalar, Options> getFrameVelocity(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                            const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                            const JointIndex joint_id, const SE3Tpl<Scalar, Options>& placement,
                                            const ReferenceFrame rf = LOCAL);
/// Spatial velocity of frame `frame_id`, expressed in `rf`.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
MotionTpl<Scalar, Options> getFrameVelocity(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                            const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                            const FrameIndex frame_id, const ReferenceFrame rf = LOCAL);

/// Spatial acceleration of the frame at `placement` on joint `joint_id`, expressed in `rf` (from data.a).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
MotionTpl<Scalar, Options> getFrameAcceleration(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                                const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                                const JointIndex joint_id, const SE3Tpl<Scalar, Options>& placement,
                                                const ReferenceFrame rf = LOCAL);
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
MotionTpl<Scalar, Options> getFrameAcceleration(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                                const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                                const FrameIndex frame_id, const ReferenceFrame rf = LOCAL);

/// Classical acceleration of the frame's origin (second derivative of its position; angular acceleration),
/// expressed in `rf`.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
MotionTpl<Scalar, Options> getFrameClassicalAcceleration(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                                         const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                                         const JointIndex joint_id,
                                                         const SE3Tpl<Scalar, Options>& placement,
                                                         const ReferenceFrame rf = LOCAL);
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
MotionTpl<Scalar, Options> getFrameClassicalAcceleration(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                                         const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                                         const FrameIndex frame_id, const ReferenceFrame rf = LOCAL);

/// J (6 x nv) of the frame at `placement` on joint `joint_id` in `rf`, from data.J (computeJointJacobians first).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename Matrix6xLike>
void getFrameJacobian(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                      const DataTpl<Scalar, Options, JointCollectionTpl>& data, const JointIndex joint_id,
                      const SE3Tpl<Scalar, Options>& placement, const ReferenceFrame rf,
                      const Eigen::MatrixBase<Matrix6xLike>& J);
/// J (6 x nv) of frame `frame_id` in `rf`, from data.J and data.oMi.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename Matrix6xLike>
void getFrameJacobian(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                      const DataTpl<Scalar, Options, JointCollectionTpl>& data, const FrameIndex frame_id,
                      const ReferenceFrame rf, const Eigen::MatrixBase<Matrix6xLike>& J);

namespace impl {
/// Joint Jacobians and frame placements at q, then J of frame `frame_id` in `rf`.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename Matrix6xLike>
void computeFrameJacobian(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                          DataTpl<Scalar, Options, JointCollectionTpl>& data,
                          const Eigen::MatrixBase<ConfigVectorType>& q, const FrameIndex frame_id,
                          const ReferenceFrame rf, const Eigen::MatrixBase<Matrix6xLike>& J);
/// The same in the frame's LOCAL frame.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename Matrix6xLike>
void computeFrameJacobian(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                          DataTpl<Scalar, Options, JointCollectionTpl>& data,
                          const Eigen::MatrixBase<ConfigVectorType>& q, const FrameIndex frame_id,
                          const Eigen::MatrixBase<Matrix6xLike>& J);
}  // namespace impl
using impl::computeFrameJacobian;

/// dJ (6 x nv): time variation of the Jacobian of the frame at `placement` on joint `joint_id` in `rf`,
/// from data.J, data.dJ, data.oMi and data.ov (computeJointJacobiansTimeVariation first).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename Matrix6xLike>
void getFrameJacobianTimeVariation(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                   const DataTpl<Scalar, Options, JointCollectionTpl>& data, const JointIndex joint_id,
                                   const SE3Tpl<Scalar, Options>& placement, const ReferenceFrame rf,
                                   const Eigen::MatrixBase<Matrix6xLike>& dJ);
/// dJ (6 x nv) of frame `frame_id` in `rf`.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename Matrix6xLike>
void getFrameJacobianTimeVariation(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                   const DataTpl<Scalar, Options, JointCollectionTpl>& data, const FrameIndex frame_id,
                                   const ReferenceFrame rf, const Eigen::MatrixBase<Matrix6xLike>& dJ);

namespace impl {
/// computeJointJacobiansTimeVariation at (q, v), updateFramePlacements, then dJ of frame `frame_id` in `rf`.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType, typename Matrix6xLike>
void frameJacobianTimeVariation(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                const Eigen::MatrixBase<ConfigVectorType>& q,
                                const Eigen::MatrixBase<TangentVectorType>& v, const FrameIndex frame_id,
                                const ReferenceFrame rf, const Eigen::MatrixBase<Matrix6xLike>& dJ);
}  // namespace impl
using impl::frameJacobianTimeVariation;

/// The inertia carried by frame `frame_id`, expressed in that frame: its own inertia plus those of the frames
/// of the same body that hang from it (directly or through other such frames, each with a larger index than
/// its parent frame) and, when `with_subtree` holds, the body inertias of every joint below the frame's joint,
/// placed by data.oMi. The body inertia of the frame's joint itself is not included.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
InertiaTpl<Scalar, Options> computeSupportedInertiaByFrame(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                                           const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                                           const FrameIndex frame_id, const bool with_subtree);

/// The spatial force passing through frame `frame_id`, expressed in that frame: the inertial and gravity
/// force of the inertia the frame carries on its own body (at the velocity and acceleration in data.v and
/// data.a) plus the forces data.f that the child joints of the body transmit (rnea first).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
ForceTpl<Scalar, Options> computeSupportedForceByFrame(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                                       const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                                       const FrameIndex frame_id);

}  // namespace velkor

#include "velkor/algorithm/frames.hxx"

namespace velkor {
extern template void updateFramePlacements(const Model&, Data&);
extern template const SE3& updateFramePlacement(const Model&, Data&, const FrameIndex);
extern template void impl::framesForwardKinematics(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&);
extern template void impl::framesForwardKinematics(const Model&, Data&,
                                                   const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&);
extern template Motion getFrameVelocity(const Model&, const Data&, const JointIndex, const SE3&, const ReferenceFrame);
extern template Motion getFrameVelocity(const Model&, const Data&, const FrameIndex, const ReferenceFrame);
extern template Motion getFrameAcceleration(const Model&, const Data&, const JointIndex, const SE3&,
                                            const ReferenceFrame);
extern template Motion getFrameAcceleration(const Model&, const Data&, const FrameIndex, const ReferenceFrame);
extern template Motion getFrameClassicalAcceleration(const Model&, const Data&, const JointIndex, const SE3&,
                                                     const ReferenceFrame);
extern template Motion getFrameClassicalAcceleration(const Model&, const Data&, const FrameIndex,
                                                     const ReferenceFrame);
extern template void getFrameJacobian(const Model&, const Data&, const JointIndex, const SE3&, const ReferenceFrame,
                                      const Eigen::MatrixBase<Data::Matrix6x>&);
extern template void getFrameJacobian(const Model&, const Data&, const JointIndex, const SE3&, const ReferenceFrame,
                                      const Eigen::MatrixBase<Eigen::Ref<Data::Matrix6x>>&);
extern template void getFrameJacobian(const Model&, const Data&, const FrameIndex, const ReferenceFrame,
                                      const Eigen::MatrixBase<Data::Matrix6x>&);
extern template void getFrameJacobian(const Model&, const Data&, const FrameIndex, const ReferenceFrame,
                                      const Eigen::MatrixBase<Eigen::Ref<Data::Matrix6x>>&);
extern template void impl::computeFrameJacobian(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                const FrameIndex, const ReferenceFrame,
                                                const Eigen::MatrixBase<Data::Matrix6x>&);
extern template void impl::computeFrameJacobian(const Model&, Data&,
                                                const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&,
                                                const FrameIndex, const ReferenceFrame,
                                                const Eigen::MatrixBase<Eigen::Ref<Data::Matrix6x>>&);
extern template void impl::computeFrameJacobian(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                const FrameIndex, const Eigen::MatrixBase<Data::Matrix6x>&);
extern template void impl::computeFrameJacobian(const Model&, Data&,
                                                const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&,
                                                const FrameIndex, const Eigen::MatrixBase<Eigen::Ref<Data::Matrix6x>>&);
extern template void getFrameJacobianTimeVariation(const Model&, const Data&, const JointIndex, const SE3&,
                                                   const ReferenceFrame, const Eigen::MatrixBase<Data::Matrix6x>&);
extern template void getFrameJacobianTimeVariation(const Model&, const Data&, const JointIndex, const SE3&,
                                                   const ReferenceFrame,
                                                   const Eigen::MatrixBase<Eigen::Ref<Data::Matrix6x>>&);
extern template void getFrameJacobianTimeVariation(const Model&, const Data&, const FrameIndex, const ReferenceFrame,
                                                   const Eigen::MatrixBase<Data::Matrix6x>&);
extern template void getFrameJacobianTimeVariation(const Model&, const Data&, const FrameIndex, const ReferenceFrame,
                                                   const Eigen::MatrixBase<Eigen::Ref<Data::Matrix6x>>&);
extern template void impl::frameJacobianTimeVariation(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                      const Eigen::MatrixBase<Eigen::VectorXd>&, const FrameIndex,
                                                      const ReferenceFrame, const Eigen::MatrixBase<Data::Matrix6x>&);
extern template void impl::frameJacobianTimeVariation(const Model&, Data&,
                                                      const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&,
                                                      const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&,
                                                      const FrameIndex, const ReferenceFrame,
                                                      const Eigen::MatrixBase<Eigen::Ref<Data::Matrix6x>>&);
extern template Inertia computeSupportedInertiaByFrame(const Model&, const Data&, const FrameIndex, const bool);
extern template Force computeSupportedForceByFrame(const Model&, const Data&, const FrameIndex);
}  // namespace velkor
