/*
 * Turns per-joint results held in `data` into quantities of frames fixed on the joints' bodies.
 * Overloads taking a frame index check it, look up the parent joint and placement in the model,
 * and forward to the overload taking a joint and a placement. The get and computeSupported
 * functions only read `data`, so the matching joint pass must have run at the current state;
 * functions in impl run that pass themselves. Velocities, accelerations and Jacobians are built
 * from data.oMi and the model's placement, not from data.oMf, so they do not need
 * updateFramePlacements first.
 */
#pragma once
// Definitions of the frame algorithms declared in frames.hpp.

#include <cstddef>

#include "velkor/macros.hpp"

namespace velkor {
namespace internal {

/// Throws std::invalid_argument unless `frame_id` names a frame of `model`.
template <typename S, int O, template <typename, int> class JC>
void checkFrameId(const ModelTpl<S, O, JC>& model, const FrameIndex frame_id) {
  // The frame count is converted to the index type so that both sides of the comparison have the
  // same type. With 5 frames, index 4 passes and 5 throws; a model with no frames accepts no
  // index.
  const FrameIndex nframes = static_cast<FrameIndex>(model.nframes);
  VELKOR_CHECK_INPUT_ARGUMENT(frame_id < nframes);
}

/// Throws std::invalid_argument unless the per-joint arrays of `data` have one entry per joint of `model`.
template <typename S, int O, template <typename, int> class JC>
void checkJointArrays(const ModelTpl<S, O, JC>& model, const DataTpl<S, O, JC>& data) {
  // Only the lengths are compared. Arrays of the right size that hold values from an earlier
  // configuration pass, so calling the right pass first remains the caller's duty.
  const std::size_t njoints = static_cast<std::size_t>(model.njoints);
  VELKOR_CHECK_ARGUMENT_SIZE(data.oMi.size(), njoints, "data.oMi does not have one entry per joint of the model");
  VELKOR_CHECK_ARGUMENT_SIZE(data.liMi.size(), njoints, "data.liMi does not have one entry per joint of the model");
  VELKOR_CHECK_ARGUMENT_SIZE(data.v.size(), njoints, "data.v does not have one entry per joint of the model");
  VELKOR_CHECK_ARGUMENT_SIZE(data.a.size(), njoints, "data.a does not have one entry per joint of the model");
  VELKOR_CHECK_ARGUMENT_SIZE(data.f.size(), njoints, "data.f does not have one entry per joint of the model");
}

/// Whether frame `f` hangs from frame `root` on the body of joint `j`: the chain of parent frames from `f`
/// reaches `root` through frames of joint j only, each parent having a smaller index than its child.
template <typename S, int O, template <typename, int> class JC>
bool hangsFrom(const ModelTpl<S, O, JC>& model, FrameIndex f, const FrameIndex root, const JointIndex j) {
  // Each turn moves f to a strictly smaller index, so the walk ends even if the parent links are
  // malformed. With root 4, the chain 7, 5, 4 on joint j gives true; the chain 7, 5, 3 steps past
  // the root and gives false.
  while (f > root) {
    const auto& frame = model.frames[f];
    // A frame on another joint breaks the chain, even if a later ancestor would be the root. A
    // parent index not below f is refused because following it could loop forever.
    if (frame.parentJoint != j || frame.parentFrame >= f) return false;
    f = frame.parentFrame;
  }
  // An f equal to root counts as hanging from it, and an f below root does not. The caller starts
  // after the root so that the root's inertia is not added twice.
  return f == root;
}

}  // namespace internal

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void updateFramePlacements(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                           DataTpl<Scalar, Options, JointCollectionTpl>& data) {
  // Each frame is placed directly from its joint, not from its parent frame, so the order of the
  // loop does not matter. data.oMi must be current, and data.oMf must have an entry for every
  // frame.
  for (FrameIndex f = 0; f < static_cast<FrameIndex>(model.nframes); ++f) {
    const auto& frame = model.frames[f];
    data.oMf[f] = data.oMi[frame.parentJoint] * frame.placement;
  }
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
const SE3Tpl<Scalar, Options>& updateFramePlacement(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                                    DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                                    const FrameIndex frame_id) {
  // The check precedes both the read of model.frames and the write to data.oMf, so a bad index
  // changes nothing.
  internal::checkFrameId(model, frame_id);
  const auto& frame = model.frames[frame_id];
  data.oMf[frame_id] = data.oMi[frame.parentJoint] * frame.placement;
  // The returned reference points into data.oMf: a later placement update changes what it shows,
  // and it must not outlive `data`.
  return data.oMf[frame_id];
}

namespace impl {
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
void framesForwardKinematics(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                             DataTpl<Scalar, Options, JointCollectionTpl>& data,
                             const Eigen::MatrixBase<ConfigVectorType>& q) {
  // The joint placements must be computed first, since updateFramePlacements reads data.oMi and
  // would otherwise place the frames at the previous configuration.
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
  // The joint's placement and the frame's fixed offset are passed separately, rather than as one
  // product, together with the joint's velocity and the requested reference frame.
  return internal::motionInFrame(data.oMi[joint_id], placement, data.v[joint_id], rf);
}
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
MotionTpl<Scalar, Options> getFrameVelocity(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                            const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                            const FrameIndex frame_id, const ReferenceFrame rf) {
  internal::checkFrameId(model, frame_id);
  const auto& frame = model.frames[frame_id];
  // The offset comes from the model, so a stale data.oMf entry cannot affect the result. data.v
  // and data.oMi must still come from the same pass.
  return getFrameVelocity(model, data, frame.parentJoint, frame.placement, rf);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
MotionTpl<Scalar, Options> getFrameAcceleration(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                                const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                                const JointIndex joint_id, const SE3Tpl<Scalar, Options>& placement,
                                                const ReferenceFrame rf) {
  internal::checkJointId(model, joint_id);
  // The conversion is the one used for velocities, applied to data.a. The result is therefore
  // still a spatial acceleration, without the velocity product that getFrameClassicalAcceleration
  // adds.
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
  // Both motions are taken at the same placement and in the same `rf`, as the correction combines
  // them: the linear part gains w x v. For a point at radius 0.5 turning steadily at 2 rad/s, the
  // spatial acceleration in LOCAL is zero and the speed is 1, so the correction gives 2 x 1 = 2
  // towards the axis, which is the centripetal w^2 r.
  return internal::classicalAcceleration(getFrameVelocity(model, data, joint_id, placement, rf),
                                         getFrameAcceleration(model, data, joint_id, placement, rf));
}
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
MotionTpl<Scalar, Options> getFrameClassicalAcceleration(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                                         const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                                         const FrameIndex frame_id, const ReferenceFrame rf) {
  internal::checkFrameId(model, frame_id);
  const auto& frame = model.frames[frame_id];
  // Velocity and acceleration are both derived from this one joint and placement, so they describe
  // the same point of the body.
  return getFrameClassicalAcceleration(model, data, frame.parentJoint, frame.placement, rf);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename Matrix6xLike>
void getFrameJacobian(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                      const DataTpl<Scalar, Options, JointCollectionTpl>& data, const JointIndex joint_id,
                      const SE3Tpl<Scalar, Options>& placement, const ReferenceFrame rf,
                      const Eigen::MatrixBase<Matrix6xLike>& J) {
  internal::checkJointId(model, joint_id);
  // The world placement is computed here from data.oMi, so data.J and data.oMi must belong to the
  // same configuration; mixing two would give a Jacobian of neither.
  internal::jacobianAtPlacement(model, data, joint_id, data.oMi[joint_id] * placement, rf, J);
}
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename Matrix6xLike>
void getFrameJacobian(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                      const DataTpl<Scalar, Options, JointCollectionTpl>& data, const FrameIndex frame_id,
                      const ReferenceFrame rf, const Eigen::MatrixBase<Matrix6xLike>& J) {
  internal::checkFrameId(model, frame_id);
  const auto& frame = model.frames[frame_id];
  // No data.oMf entry is read here, which is why `data` can be const and no frame update is
  // required beforehand.
  getFrameJacobian(model, data, frame.parentJoint, frame.placement, rf, J);
}

namespace impl {
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename Matrix6xLike>
void computeFrameJacobian(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                          DataTpl<Scalar, Options, JointCollectionTpl>& data,
                          const Eigen::MatrixBase<ConfigVectorType>& q, const FrameIndex frame_id,
                          const ReferenceFrame rf, const Eigen::MatrixBase<Matrix6xLike>& J) {
  // The index is checked before the joint pass, so a bad one throws without spending the pass or
  // overwriting the results in `data`.
  internal::checkFrameId(model, frame_id);
  computeJointJacobians(model, data, q.derived());
  // Only this frame's entry of data.oMf is refreshed; the other entries keep their earlier values.
  // The Jacobian below does not read it, so this line serves callers that want the placement
  // afterwards.
  updateFramePlacement(model, data, frame_id);
  getFrameJacobian(model, data, frame_id, rf, J);
}
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename Matrix6xLike>
void computeFrameJacobian(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                          DataTpl<Scalar, Options, JointCollectionTpl>& data,
                          const Eigen::MatrixBase<ConfigVectorType>& q, const FrameIndex frame_id,
                          const Eigen::MatrixBase<Matrix6xLike>& J) {
  // Note that the default is LOCAL, so the columns are expressed in the moving frame, not in world
  // axes.
  computeFrameJacobian(model, data, q, frame_id, LOCAL, J);
}
}  // namespace impl

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename Matrix6xLike>
void getFrameJacobianTimeVariation(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                   const DataTpl<Scalar, Options, JointCollectionTpl>& data, const JointIndex joint_id,
                                   const SE3Tpl<Scalar, Options>& placement, const ReferenceFrame rf,
                                   const Eigen::MatrixBase<Matrix6xLike>& dJ) {
  internal::checkJointId(model, joint_id);
  // Besides data.J, this needs data.dJ and data.ov from the same pass as data.oMi: a plain
  // Jacobian pass at a new q would leave the time variation out of step.
  internal::jacobianTimeVariationAtPlacement(model, data, joint_id, data.oMi[joint_id] * placement, rf, dJ);
}
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename Matrix6xLike>
void getFrameJacobianTimeVariation(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                   const DataTpl<Scalar, Options, JointCollectionTpl>& data, const FrameIndex frame_id,
                                   const ReferenceFrame rf, const Eigen::MatrixBase<Matrix6xLike>& dJ) {
  internal::checkFrameId(model, frame_id);
  const auto& frame = model.frames[frame_id];
  // The frame's placement on its body is constant, so the motion of the joint is all that makes
  // this Jacobian vary beyond the joint terms already in `data`.
  getFrameJacobianTimeVariation(model, data, frame.parentJoint, frame.placement, rf, dJ);
}

namespace impl {
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType, typename Matrix6xLike>
void frameJacobianTimeVariation(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                const Eigen::MatrixBase<ConfigVectorType>& q,
                                const Eigen::MatrixBase<TangentVectorType>& v, const FrameIndex frame_id,
                                const ReferenceFrame rf, const Eigen::MatrixBase<Matrix6xLike>& dJ) {
  internal::checkFrameId(model, frame_id);
  computeJointJacobiansTimeVariation(model, data, q.derived(), v.derived());
  // Every frame is placed here, unlike in computeFrameJacobian, which refreshes one entry. It has
  // to follow the joint pass, which renews data.oMi.
  updateFramePlacements(model, data);
  getFrameJacobianTimeVariation(model, data, frame_id, rf, dJ);
}
}  // namespace impl

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
InertiaTpl<Scalar, Options> computeSupportedInertiaByFrame(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                                           const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                                           const FrameIndex frame_id, const bool with_subtree) {
  typedef InertiaTpl<Scalar, Options> Inertia;
  internal::checkFrameId(model, frame_id);
  internal::checkJointArrays(model, data);
  const auto& frame = model.frames[frame_id];
  const JointIndex j = frame.parentJoint;
  // The frames of the body that hang from this one, accumulated in the joint's frame.
  Inertia I = frame.placement.act(frame.inertia);
  // Inertias can be summed only when expressed in one common frame, hence the placement.act on
  // each term. The scan starts at frame_id + 1 because a frame that hangs from this one has a
  // larger index.
  for (FrameIndex f = frame_id + 1; f < static_cast<FrameIndex>(model.nframes); ++f)
    if (internal::hangsFrom(model, f, frame_id, j)) I += model.frames[f].placement.act(model.frames[f].inertia);
  // Without the subtree the result depends on the model alone, not on the configuration, since
  // data.oMi is not used.
  if (!with_subtree) return frame.placement.actInv(I);
  // The bodies below move relative to this one, so the sum is continued in the world frame, where
  // data.oMi can place each of them.
  Inertia W = data.oMi[j].act(I);
  const auto& subtree = model.subtrees[j];
  // The walk starts at 1 because entry 0 of the subtree is the joint itself, whose body inertia is
  // left out. For a subtree of 2, 3, 4 the body inertias of joints 3 and 4 are added.
  for (std::size_t k = 1; k < subtree.size(); ++k) W += data.oMi[subtree[k]].act(model.inertias[subtree[k]]);
  // The product is the frame's world placement, computed afresh so that data.oMf need not be
  // current; its inverse action brings the world sum into the frame.
  return (data.oMi[j] * frame.placement).actInv(W);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
ForceTpl<Scalar, Options> computeSupportedForceByFrame(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                                       const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                                       const FrameIndex frame_id) {
  typedef MotionTpl<Scalar, Options> Motion;
  typedef ForceTpl<Scalar, Options> Force;
  // The subtree is excluded because the bodies below enter through data.f; including their
  // inertias too would count their load twice. This call also validates frame_id and the array
  // sizes for the reads that follow.
  const InertiaTpl<Scalar, Options> I = computeSupportedInertiaByFrame(model, data, frame_id, false);
  const auto& frame = model.frames[frame_id];
  const JointIndex j = frame.parentJoint;
  const Motion v = getFrameVelocity(model, data, frame_id, LOCAL);
  const Motion a = getFrameAcceleration(model, data, frame_id, LOCAL);
  // Gravity is moved from the world frame into this frame, where v and a are expressed.
  // Subtracting it from a zero acceleration gives the supporting force: a 2 kg inertia at rest
  // under -9.81 along z yields 19.62 N upwards. data.a must therefore not contain gravity already.
  const Motion g = (data.oMi[j] * frame.placement).actInv(model.gravity);
  // Newton-Euler for the carried inertia: I (a - g) + v x* (I v), moved to the joint's frame to add the
  // forces that the child joints transmit.
  Force f = I * (a - g) + v.cross(I * v);
  f = frame.placement.act(f);
  const auto& subtree = model.subtrees[j];
  for (std::size_t k = 1; k < subtree.size(); ++k) {
    const JointIndex child = subtree[k];
    // Only direct children are added, because after rnea the force of a child joint already
    // includes what its own descendants transmit. In a chain 2, 3, 4 with j = 2, data.f[3] is
    // added and data.f[4] is skipped. data.liMi carries each force from the child's frame to that
    // of joint j.
    if (model.parents[child] == j) f += data.liMi[child].act(data.f[child]);
  }
  // The total is brought back from the joint's frame. A frame that carries no inertia on a joint
  // without children gets a zero force.
  return frame.placement.actInv(f);
}

}  // namespace velkor
