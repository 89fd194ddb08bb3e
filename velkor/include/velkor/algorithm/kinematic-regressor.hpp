#pragma once
// Kinematic regressors: the linear maps from variations of the joint placements of the whole tree to the
// placement variation of one joint, of a frame fixed on a joint's body, or of a frame of the model.
//
// The variation of joint k is a 6-vector d_k (linear part first) expressed in joint k's frame: the joint's
// world placement moves to oMi[k]·exp(d_k) and every joint below it follows rigidly. The regressor R
// (6 x 6(njoints - 1), block k - 1 for joint k) gives the variation d = sum_k R_k d_k of the target at oMf,
// expressed in `rf`: LOCAL, oMf·exp(d); WORLD, exp(d)·oMf; LOCAL_WORLD_ALIGNED, the displacement of the
// target's origin and the world rotation vector. Blocks of joints that do not support the target are zero.
// The joint placements are read from data.oMi (forward kinematics first).

#include <Eigen/Core>

#include "velkor/fwd.hpp"
#include "velkor/multibody/data.hpp"
#include "velkor/multibody/model.hpp"

namespace velkor {

/// Writes into `kinematic_regressor` (6 x 6(njoints - 1)) the regressor of the frame at `placement` in the
/// frame of joint `joint_id`.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename Matrix6xLike>
void computeJointKinematicRegressor(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                    const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                    const JointIndex joint_id, const ReferenceFrame rf,
                                    const SE3Tpl<Scalar, Options>& placement,
                                    const Eigen::MatrixBase<Matrix6xLike>& kinematic_regressor);

/// Writes into `kinematic_regressor` the regressor of joint `joint_id`'s own frame.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename Matrix6xLike>
void computeJointKinematicRegressor(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                    const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                    const JointIndex joint_id, const ReferenceFrame rf,
                                    const Eigen::MatrixBase<Matrix6xLike>& kinematic_regressor);

/// Updates data.oMf[frame_id] and writes into `kinematic_regressor` the regressor of frame `frame_id`.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename Matrix6xLike>
void computeFrameKinematicRegressor(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                    DataTpl<Scalar, Options, JointCollectionTpl>& data, const FrameIndex frame_id,
                                    const ReferenceFrame rf,
                                    const Eigen::MatrixBase<Matrix6xLike>& kinematic_regressor);

/// The regressors above as new matrices.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
typename DataTpl<Scalar, Options, JointCollectionTpl>::Matrix6x computeJointKinematicRegressor(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
    const DataTpl<Scalar, Options, JointCollectionTpl>& data, const JointIndex joint_id, const ReferenceFrame rf,
    const SE3Tpl<Scalar, Options>& placement);
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
typename DataTpl<Scalar, Options, JointCollectionTpl>::Matrix6x computeJointKinematicRegressor(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
    const DataTpl<Scalar, Options, JointCollectionTpl>& data, const JointIndex joint_id, const ReferenceFrame rf);
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
typename DataTpl<Scalar, Options, JointCollectionTpl>::Matrix6x computeFrameKinematicRegressor(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const FrameIndex frame_id, const ReferenceFrame rf);

}  // namespace velkor

#include "velkor/algorithm/kinematic-regressor.hxx"

namespace velkor {
extern template void computeJointKinematicRegressor(const Model&, const Data&, const JointIndex,
                                                    const ReferenceFrame, const SE3&,
                                                    const Eigen::MatrixBase<Data::Matrix6x>&);
extern template void computeJointKinematicRegressor(const Model&, const Data&, const JointIndex,
                                                    const ReferenceFrame, const Eigen::MatrixBase<Data::Matrix6x>&);
extern template void computeFrameKinematicRegressor(const Model&, Data&, const FrameIndex, const ReferenceFrame,
                                                    const Eigen::MatrixBase<Data::Matrix6x>&);
extern template Data::Matrix6x computeJointKinematicRegressor(const Model&, const Data&, const JointIndex,
                                                              const ReferenceFrame, const SE3&);
extern template Data::Matrix6x computeJointKinematicRegressor(const Model&, const Data&, const JointIndex,
                                                              const ReferenceFrame);
extern template Data::Matrix6x computeFrameKinematicRegressor(const Model&, Data&, const FrameIndex,
                                                              const ReferenceFrame);
}  // namespace velkor
