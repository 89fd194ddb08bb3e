#pragma once
// Forward kinematics: joint placements (liMi, oMi), spatial velocities v and spatial accelerations a (each in
// its joint's frame) of every joint from (q[, v[, a]]), and readers of one joint's motion in a chosen reference
// frame (the world-frame motions are formed on request from oMi; forward kinematics leaves data.ov and data.oa
// alone).

#include <Eigen/Core>

#include "velkor/fwd.hpp"
#include "velkor/multibody/data.hpp"
#include "velkor/multibody/model.hpp"

namespace velkor {

/// oMi of every joint from the liMi already stored in `data` (joint 0 stays the identity).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void updateGlobalPlacements(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                            DataTpl<Scalar, Options, JointCollectionTpl>& data);

namespace impl {

/// Joint placements liMi and oMi at q (size nq).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
void forwardKinematics(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                       DataTpl<Scalar, Options, JointCollectionTpl>& data,
                       const Eigen::MatrixBase<ConfigVectorType>& q);

/// Placements, and the spatial velocities v (joint frame) at (q, v).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType>
void forwardKinematics(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                       DataTpl<Scalar, Options, JointCollectionTpl>& data, const Eigen::MatrixBase<ConfigVectorType>& q,
                       const Eigen::MatrixBase<TangentVectorType>& v);

/// Placements, velocities, and the spatial accelerations a (joint frame) at (q, v, a).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
void forwardKinematics(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                       DataTpl<Scalar, Options, JointCollectionTpl>& data, const Eigen::MatrixBase<ConfigVectorType>& q,
                       const Eigen::MatrixBase<TangentVectorType1>& v, const Eigen::MatrixBase<TangentVectorType2>& a);

}  // namespace impl

using impl::forwardKinematics;

/// Spatial velocity of joint `joint_id` (data.v) expressed in `rf`: LOCAL (joint frame), WORLD, or
/// LOCAL_WORLD_ALIGNED (origin at the joint, world axes).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
MotionTpl<Scalar, Options> getVelocity(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                       const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                       const JointIndex joint_id, const ReferenceFrame rf = LOCAL);

/// Spatial acceleration of joint `joint_id` (data.a) expressed in `rf`.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
MotionTpl<Scalar, Options> getAcceleration(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                           const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                           const JointIndex joint_id, const ReferenceFrame rf = LOCAL);

/// Classical acceleration of the joint frame's origin (linear part: the second derivative of its position;
/// angular part: the angular acceleration) expressed in `rf`.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
MotionTpl<Scalar, Options> getClassicalAcceleration(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                                    const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                                    const JointIndex joint_id, const ReferenceFrame rf = LOCAL);

}  // namespace velkor

#include "velkor/algorithm/kinematics.hxx"

namespace velkor {
extern template void updateGlobalPlacements(const Model&, Data&);
extern template void impl::forwardKinematics(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&);
extern template void impl::forwardKinematics(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                             const Eigen::MatrixBase<Eigen::VectorXd>&);
extern template void impl::forwardKinematics(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                             const Eigen::MatrixBase<Eigen::VectorXd>&,
                                             const Eigen::MatrixBase<Eigen::VectorXd>&);
extern template void impl::forwardKinematics(const Model&, Data&,
                                             const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&);
extern template void impl::forwardKinematics(const Model&, Data&,
                                             const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&,
                                             const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&);
extern template void impl::forwardKinematics(const Model&, Data&,
                                             const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&,
                                             const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&,
                                             const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&);
extern template Motion getVelocity(const Model&, const Data&, const JointIndex, const ReferenceFrame);
extern template Motion getAcceleration(const Model&, const Data&, const JointIndex, const ReferenceFrame);
extern template Motion getClassicalAcceleration(const Model&, const Data&, const JointIndex, const ReferenceFrame);
}  // namespace velkor
