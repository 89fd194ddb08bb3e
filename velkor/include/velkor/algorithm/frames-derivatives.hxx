/*
 * Each public function finds the frame's world placement, either through placeFrame for a frame
 * index or as data.oMi times the given placement, and hands it to
 * internal::frameMotionDerivatives, which fills the outputs. The index overloads take a mutable
 * `data` because placeFrame stores that placement in data.oMf; the joint overloads leave `data`
 * untouched. None of them runs a kinematic pass, so the terms in `data` must already belong to the
 * state of interest.
 */
#pragma once
// Definitions of the frame derivatives declared in frames-derivatives.hpp.

#include <sstream>
#include <stdexcept>

namespace velkor {

namespace internal {

/// The joint carrying frame `frame_id`, after checking the index; updates data.oMf[frame_id].
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
JointIndex placeFrame(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                      DataTpl<Scalar, Options, JointCollectionTpl>& data, const FrameIndex frame_id) {
  // The workspace is checked before any array of `data` is indexed, and the later checks run
  // before the write, so a refused call leaves data.oMf as it was.
  checkDerivativeWorkspace(model, data);
  if (frame_id >= FrameIndex(model.nframes)) {
    // The message names the last valid index: for a model of 3 frames, index 3 is refused with
    // "frames 0 to 2".
    std::ostringstream ss;
    ss << "frame index " << frame_id << " is out of range: the model has frames 0 to " << model.nframes - 1;
    throw std::out_of_range(ss.str());
  }
  // data.oMf is sized by frames, not joints, so its length is compared on its own before frame_id
  // indexes it.
  if (data.oMf.size() != std::size_t(model.nframes))
    throw std::invalid_argument("The data is not a workspace of this model (its sizes differ from the model's).");
  const auto& frame = model.frames[frame_id];
  // The parent joint is read from the model, which can be edited, so it is checked like a caller's
  // index before it selects an entry of data.oMi.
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
  // placeFrame must come first: it validates frame_id and refreshes the data.oMf entry that the
  // next line reads.
  const JointIndex j = internal::placeFrame(model, data, frame_id);
  // The null pointers stand for the three acceleration outputs, which are not requested here.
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
  // The product is built as a temporary SE3 that lives until the call returns, so nothing is
  // stored in the const `data`.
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
  // The null pointer takes the place of d v / dv: the acceleration functions return d v / dq but
  // have no output for the other velocity derivative.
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
  // The outputs go in the order v_dq, v_dv (null), a_dq, a_dv, a_da; swapping two of them would
  // still compile, since they share one type.
  internal::frameMotionDerivatives(model, data, joint_id, SE3Tpl<Scalar, Options>(data.oMi[joint_id] * placement), rf,
                                   &v_dq, nullptr, &a_dq, &a_dv, &a_da);
}

}  // namespace velkor
