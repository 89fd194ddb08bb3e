/*
 * Checks its arguments, finds the target's world placement, and fills the regressor one 6 x 6
 * block per supporting joint. The three writing overloads differ only in how they obtain that
 * placement, then hand it to one shared routine that checks the output size, clears it and writes
 * the blocks. The overloads returning a matrix allocate it and delegate to the writing ones. Joint
 * placements are read as they stand in data.oMi, so forward kinematics must have run at the wanted
 * configuration; only the frame variant changes data.
 */
#pragma once
// Definitions of the kinematic regressors declared in kinematic-regressor.hpp.

#include "velkor/algorithm/frames.hpp"
#include "velkor/algorithm/kinematics.hpp"
#include "velkor/macros.hpp"

namespace velkor {
namespace internal {

/// The regressor of a target at oMf carried by joint `joint_id`: block k - 1 is the action matrix of the
/// placement of joint k seen from the target's frame in `rf` (fMk in LOCAL, oMk in WORLD, oMk shifted by
/// the target's origin in LOCAL_WORLD_ALIGNED), for each joint k supporting the target.
template <typename S, int O, template <typename, int> class JC, typename Matrix6xLike>
void kinematicRegressorAtPlacement(const ModelTpl<S, O, JC>& model, const DataTpl<S, O, JC>& data,
                                   const JointIndex joint_id, const SE3Tpl<S, O>& oMf, const ReferenceFrame rf,
                                   const Eigen::MatrixBase<Matrix6xLike>& R_) {
  // Eigen idiom for output arguments: the const reference lets callers pass temporaries such as
  // blocks, and the cast makes them writable. The result cannot be resized here, hence the size
  // checks below.
  Matrix6xLike& R = const_cast<Matrix6xLike&>(R_.derived());
  checkReferenceFrame(rf);
  VELKOR_CHECK_ARGUMENT_SIZE(R.rows(), 6, "The kinematic regressor does not have 6 rows");
  // Joint 0 has no block, so a model with njoints = 4 needs 18 columns.
  VELKOR_CHECK_ARGUMENT_SIZE(R.cols(), 6 * (model.njoints - 1),
                             "The kinematic regressor does not have 6 * (model.njoints - 1) columns");
  VELKOR_CHECK_ARGUMENT_SIZE(data.oMi.size(), static_cast<std::size_t>(model.njoints),
                             "data.oMi does not have one entry per joint of the model");
  // The loop writes only the supporting joints' columns; all others rely on this reset, and the
  // returning overloads pass in uninitialised storage.
  R.setZero();
  for (const JointIndex k : model.supports[joint_id]) {
    // Joint 0 would map to column -6.
    if (k == 0) continue;
    const SE3Tpl<S, O>& oMk = data.oMi[k];
    SE3Tpl<S, O> M;
    switch (rf) {
      case WORLD:
        M = oMk;
        break;
      case LOCAL_WORLD_ALIGNED:
        // Rotation stays in world axes and only the origin moves. With joint k at (1, 0, 2),
        // unrotated, and the target at (1, 0, 0.5), the offset is (0, 0, 1.5), so a small rotation
        // e about x displaces the target by (0, 1.5e, 0).
        M = SE3Tpl<S, O>(oMk.rotation(), oMk.translation() - oMf.translation());
        break;
      case LOCAL:
      default:
        // Follows from oMk·exp(d_k)·oMk^-1·oMf = oMf·exp(fMk acting on d_k). When the target is
        // joint k's own frame, the block is the identity.
        M = oMf.actInv(oMk);
        break;
    }
    // Joint 1 fills columns 0 to 5 and joint 3 columns 12 to 17. The index is made signed before
    // the subtraction.
    R.template middleCols<6>(6 * (static_cast<Eigen::Index>(k) - 1)) = M.toActionMatrix();
  }
}

}  // namespace internal

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename Matrix6xLike>
void computeJointKinematicRegressor(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                    const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                    const JointIndex joint_id, const ReferenceFrame rf,
                                    const SE3Tpl<Scalar, Options>& placement,
                                    const Eigen::MatrixBase<Matrix6xLike>& kinematic_regressor) {
  internal::checkJointId(model, joint_id);
  // Repeated in the shared routine, but needed here because data.oMi[joint_id] is read before that
  // routine runs.
  VELKOR_CHECK_ARGUMENT_SIZE(data.oMi.size(), static_cast<std::size_t>(model.njoints),
                             "data.oMi does not have one entry per joint of the model");
  // The placement is given in the joint's frame, so it multiplies on the right.
  internal::kinematicRegressorAtPlacement(model, data, joint_id, data.oMi[joint_id] * placement, rf,
                                          kinematic_regressor);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename Matrix6xLike>
void computeJointKinematicRegressor(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                    const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                    const JointIndex joint_id, const ReferenceFrame rf,
                                    const Eigen::MatrixBase<Matrix6xLike>& kinematic_regressor) {
  internal::checkJointId(model, joint_id);
  VELKOR_CHECK_ARGUMENT_SIZE(data.oMi.size(), static_cast<std::size_t>(model.njoints),
                             "data.oMi does not have one entry per joint of the model");
  internal::kinematicRegressorAtPlacement(model, data, joint_id, data.oMi[joint_id], rf, kinematic_regressor);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename Matrix6xLike>
void computeFrameKinematicRegressor(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                    DataTpl<Scalar, Options, JointCollectionTpl>& data, const FrameIndex frame_id,
                                    const ReferenceFrame rf,
                                    const Eigen::MatrixBase<Matrix6xLike>& kinematic_regressor) {
  internal::checkFrameId(model, frame_id);
  VELKOR_CHECK_ARGUMENT_SIZE(data.oMf.size(), static_cast<std::size_t>(model.nframes),
                             "data.oMf does not have one entry per frame of the model");
  VELKOR_CHECK_ARGUMENT_SIZE(data.oMi.size(), static_cast<std::size_t>(model.njoints),
                             "data.oMi does not have one entry per joint of the model");
  const auto& frame = model.frames[frame_id];
  // The frame's placement is recomputed from its joint before use, so an outdated data.oMf entry
  // does no harm, whereas an outdated data.oMi would carry through.
  const SE3Tpl<Scalar, Options>& oMf = updateFramePlacement(model, data, frame_id);
  internal::kinematicRegressorAtPlacement(model, data, frame.parentJoint, oMf, rf, kinematic_regressor);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
typename DataTpl<Scalar, Options, JointCollectionTpl>::Matrix6x computeJointKinematicRegressor(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
    const DataTpl<Scalar, Options, JointCollectionTpl>& data, const JointIndex joint_id, const ReferenceFrame rf,
    const SE3Tpl<Scalar, Options>& placement) {
  // Left uninitialised, since the call below overwrites every coefficient. A model holding only
  // joint 0 gives a 6 x 0 matrix.
  typename DataTpl<Scalar, Options, JointCollectionTpl>::Matrix6x res(6, 6 * (model.njoints - 1));
  computeJointKinematicRegressor(model, data, joint_id, rf, placement, res);
  return res;
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
typename DataTpl<Scalar, Options, JointCollectionTpl>::Matrix6x computeJointKinematicRegressor(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
    const DataTpl<Scalar, Options, JointCollectionTpl>& data, const JointIndex joint_id, const ReferenceFrame rf) {
  typename DataTpl<Scalar, Options, JointCollectionTpl>::Matrix6x res(6, 6 * (model.njoints - 1));
  computeJointKinematicRegressor(model, data, joint_id, rf, res);
  return res;
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
typename DataTpl<Scalar, Options, JointCollectionTpl>::Matrix6x computeFrameKinematicRegressor(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const FrameIndex frame_id, const ReferenceFrame rf) {
  typename DataTpl<Scalar, Options, JointCollectionTpl>::Matrix6x res(6, 6 * (model.njoints - 1));
  computeFrameKinematicRegressor(model, data, frame_id, rf, res);
  return res;
}

}  // namespace velkor
