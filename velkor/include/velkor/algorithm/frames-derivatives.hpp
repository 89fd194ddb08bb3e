#pragma once
// Partial derivatives of the spatial velocity and acceleration of a frame, named by its index or by a joint
// and a placement in that joint's frame, from the terms that computeForwardKinematicsDerivatives (or the RNEA
// derivatives) left in `data`. A frame moves with its joint's body: in the world frame its derivatives are the
// joint's; in LOCAL and LOCAL_WORLD_ALIGNED they are expressed at the frame's own placement. Outputs are
// 6 x nv, fully written. Models with mimic joints are refused; an index out of range is std::out_of_range.

#include "velkor/algorithm/kinematics-derivatives.hpp"

namespace velkor {

/// d v / dq and d v / dv of frame `frame_id` in `rf`; also updates data.oMf[frame_id].
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void getFrameVelocityDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                 DataTpl<Scalar, Options, JointCollectionTpl>& data, FrameIndex frame_id,
                                 ReferenceFrame rf, typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x v_dq,
                                 typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x v_dv);

/// The same for the frame at `placement` in joint `joint_id`'s frame.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void getFrameVelocityDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                 const DataTpl<Scalar, Options, JointCollectionTpl>& data, JointIndex joint_id,
                                 const SE3Tpl<Scalar, Options>& placement, ReferenceFrame rf,
                                 typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x v_dq,
                                 typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x v_dv);

/// d v / dq, then d a / dq, d a / dv, d a / da of frame `frame_id` in `rf`; also updates data.oMf[frame_id].
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void getFrameAccelerationDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                     DataTpl<Scalar, Options, JointCollectionTpl>& data, FrameIndex frame_id,
                                     ReferenceFrame rf,
                                     typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x v_dq,
                                     typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x a_dq,
                                     typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x a_dv,
                                     typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x a_da);

/// The same for the frame at `placement` in joint `joint_id`'s frame.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void getFrameAccelerationDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                     const DataTpl<Scalar, Options, JointCollectionTpl>& data, JointIndex joint_id,
                                     const SE3Tpl<Scalar, Options>& placement, ReferenceFrame rf,
                                     typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x v_dq,
                                     typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x a_dq,
                                     typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x a_dv,
                                     typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x a_da);

namespace internal {

/// The joint carrying frame `frame_id`, after checking the index; updates data.oMf[frame_id].
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
JointIndex placeFrame(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                      DataTpl<Scalar, Options, JointCollectionTpl>& data, const FrameIndex frame_id) {
  checkDerivativeWorkspace(model, data);
  if (frame_id >= FrameIndex(model.nframes)) {
    std::ostringstream ss;
    ss << "frame index " << frame_id << " is out of range: the model has frames 0 to " << model.nframes - 1;
    throw std::out_of_range(ss.str());
  }
  if (data.oMf.size() != std::size_t(model.nframes))
    throw std::invalid_argument("The data is not a workspace of this model (its sizes differ from the model's).");
  const auto& frame = model.frames[frame_id];
  checkJointIndex(model, frame.parentJoint);
  data.oMf[frame_id] = data.oMi[frame.parentJoint] * frame.placement;
  return frame.parentJoint;
}

}  // namespace internal

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void getFrameVelocityDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                 DataTpl<Scalar, Options, JointCollectionTpl>& data, const FrameIndex frame_id,
                                 const ReferenceFrame rf,
                                 typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x v_dq,
                                 typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x v_dv) {
  const JointIndex j = internal::placeFrame(model, data, frame_id);
  internal::frameMotionDerivatives(model, data, j, data.oMf[frame_id], rf, &v_dq, &v_dv, nullptr, nullptr, nullptr);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void getFrameVelocityDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                 const DataTpl<Scalar, Options, JointCollectionTpl>& data, const JointIndex joint_id,
                                 const SE3Tpl<Scalar, Options>& placement, const ReferenceFrame rf,
                                 typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x v_dq,
                                 typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x v_dv) {
  internal::checkDerivativeWorkspace(model, data);
  internal::checkJointIndex(model, joint_id);
  internal::frameMotionDerivatives(model, data, joint_id, SE3Tpl<Scalar, Options>(data.oMi[joint_id] * placement), rf,
                                   &v_dq, &v_dv, nullptr, nullptr, nullptr);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void getFrameAccelerationDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                     DataTpl<Scalar, Options, JointCollectionTpl>& data, const FrameIndex frame_id,
                                     const ReferenceFrame rf,
                                     typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x v_dq,
                                     typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x a_dq,
                                     typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x a_dv,
                                     typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x a_da) {
  const JointIndex j = internal::placeFrame(model, data, frame_id);
  internal::frameMotionDerivatives(model, data, j, data.oMf[frame_id], rf, &v_dq, nullptr, &a_dq, &a_dv, &a_da);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void getFrameAccelerationDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                     const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                     const JointIndex joint_id, const SE3Tpl<Scalar, Options>& placement,
                                     const ReferenceFrame rf,
                                     typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x v_dq,
                                     typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x a_dq,
                                     typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x a_dv,
                                     typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x a_da) {
  internal::checkDerivativeWorkspace(model, data);
  internal::checkJointIndex(model, joint_id);
  internal::frameMotionDerivatives(model, data, joint_id, SE3Tpl<Scalar, Options>(data.oMi[joint_id] * placement), rf,
                                   &v_dq, nullptr, &a_dq, &a_dv, &a_da);
}

typedef internal::DerivativeOutputs<double, 0>::Matrix6x FrameDerivativeOutput;
extern template void getFrameVelocityDerivatives(const Model&, Data&, FrameIndex, ReferenceFrame,
                                                 FrameDerivativeOutput, FrameDerivativeOutput);
extern template void getFrameVelocityDerivatives(const Model&, const Data&, JointIndex, const SE3&, ReferenceFrame,
                                                 FrameDerivativeOutput, FrameDerivativeOutput);
extern template void getFrameAccelerationDerivatives(const Model&, Data&, FrameIndex, ReferenceFrame,
                                                     FrameDerivativeOutput, FrameDerivativeOutput,
                                                     FrameDerivativeOutput, FrameDerivativeOutput);
extern template void getFrameAccelerationDerivatives(const Model&, const Data&, JointIndex, const SE3&,
                                                     ReferenceFrame, FrameDerivativeOutput, FrameDerivativeOutput,
                                                     FrameDerivativeOutput, FrameDerivativeOutput);

}  // namespace velkor
