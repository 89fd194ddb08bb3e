#pragma once
// Definitions of the frame algorithms declared in frames.hpp.

#include "velkor/macros.hpp"

namespace velkor {
namespace internal {

/// Throws std::invalid_argument unless `frame_id` names a frame of `model`.
template <typename S, int O, template <typename, int> class JC>
void checkFrameId(const ModelTpl<S, O, JC>& model, const FrameIndex frame_id) {
  const FrameIndex nframes = static_cast<FrameIndex>(model.nframes);
  VELKOR_CHECK_INPUT_ARGUMENT(frame_id < nframes);
}

}  // namespace internal

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void updateFramePlacements(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                           DataTpl<Scalar, Options, JointCollectionTpl>& data) {
  for (FrameIndex f = 0; f < static_cast<FrameIndex>(model.nframes); ++f) {
    const auto& frame = model.frames[f];
    data.oMf[f] = data.oMi[frame.parentJoint] * frame.placement;
  }
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
const SE3Tpl<Scalar, Options>& updateFramePlacement(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                                    DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                                    const FrameIndex frame_id) {
  internal::checkFrameId(model, frame_id);
  const auto& frame = model.frames[frame_id];
  data.oMf[frame_id] = data.oMi[frame.parentJoint] * frame.placement;
  return data.oMf[frame_id];
}

namespace impl {
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
void framesForwardKinematics(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                             DataTpl<Scalar, Options, JointCollectionTpl>& data,
                             const Eigen::MatrixBase<ConfigVectorType>& q) {
  forwardKinematics(model, data, q.derived());
  updateFramePlacements(model, data);
}
}  // namespace impl

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
MotionTpl<Scalar, Options> getFrameVelocity(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                            const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                            const JointIndex joint_id, const SE3Tpl<Scalar, Options>& placement,
                                            const ReferenceFrame rf) {
  internal::checkJointId(model, joint_id);
  return internal::motionInFrame(data.oMi[joint_id], placement, data.v[joint_id], rf);
}
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
MotionTpl<Scalar, Options> getFrameVelocity(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                            const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                            const FrameIndex frame_id, const ReferenceFrame rf) {
  internal::checkFrameId(model, frame_id);
  const auto& frame = model.frames[frame_id];
  return getFrameVelocity(model, data, frame.parentJoint, frame.placement, rf);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
MotionTpl<Scalar, Options> getFrameAcceleration(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                                const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                                const JointIndex joint_id, const SE3Tpl<Scalar, Options>& placement,
                                                const ReferenceFrame rf) {
  internal::checkJointId(model, joint_id);
  return internal::motionInFrame(data.oMi[joint_id], placement, data.a[joint_id], rf);
}
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
MotionTpl<Scalar, Options> getFrameAcceleration(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                                const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                                const FrameIndex frame_id, const ReferenceFrame rf) {
  internal::checkFrameId(model, frame_id);
  const auto& frame = model.frames[frame_id];
  return getFrameAcceleration(model, data, frame.parentJoint, frame.placement, rf);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
MotionTpl<Scalar, Options> getFrameClassicalAcceleration(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                                         const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                                         const JointIndex joint_id,
                                                         const SE3Tpl<Scalar, Options>& placement,
                                                         const ReferenceFrame rf) {
  return internal::classicalAcceleration(getFrameVelocity(model, data, joint_id, placement, rf),
                                         getFrameAcceleration(model, data, joint_id, placement, rf));
}
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
MotionTpl<Scalar, Options> getFrameClassicalAcceleration(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                                         const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                                         const FrameIndex frame_id, const ReferenceFrame rf) {
  internal::checkFrameId(model, frame_id);
  const auto& frame = model.frames[frame_id];
  return getFrameClassicalAcceleration(model, data, frame.parentJoint, frame.placement, rf);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename Matrix6xLike>
void getFrameJacobian(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                      const DataTpl<Scalar, Options, JointCollectionTpl>& data, const JointIndex joint_id,
                      const SE3Tpl<Scalar, Options>& placement, const ReferenceFrame rf,
                      const Eigen::MatrixBase<Matrix6xLike>& J) {
  internal::checkJointId(model, joint_id);
  internal::jacobianAtPlacement(model, data, joint_id, data.oMi[joint_id] * placement, rf, J);
}
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename Matrix6xLike>
void getFrameJacobian(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                      const DataTpl<Scalar, Options, JointCollectionTpl>& data, const FrameIndex frame_id,
                      const ReferenceFrame rf, const Eigen::MatrixBase<Matrix6xLike>& J) {
  internal::checkFrameId(model, frame_id);
  const auto& frame = model.frames[frame_id];
  getFrameJacobian(model, data, frame.parentJoint, frame.placement, rf, J);
}

namespace impl {
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename Matrix6xLike>
void computeFrameJacobian(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                          DataTpl<Scalar, Options, JointCollectionTpl>& data,
                          const Eigen::MatrixBase<ConfigVectorType>& q, const FrameIndex frame_id,
                          const ReferenceFrame rf, const Eigen::MatrixBase<Matrix6xLike>& J) {
  internal::checkFrameId(model, frame_id);
  computeJointJacobians(model, data, q.derived());
  updateFramePlacement(model, data, frame_id);
  getFrameJacobian(model, data, frame_id, rf, J);
}
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename Matrix6xLike>
void computeFrameJacobian(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                          DataTpl<Scalar, Options, JointCollectionTpl>& data,
                          const Eigen::MatrixBase<ConfigVectorType>& q, const FrameIndex frame_id,
                          const Eigen::MatrixBase<Matrix6xLike>& J) {
  computeFrameJacobian(model, data, q, frame_id, LOCAL, J);
}
}  // namespace impl

}  // namespace velkor
