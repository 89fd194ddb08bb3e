#pragma once
// Joint Jacobians: the full model Jacobian data.J (the motion subspace of every joint, world frame) and the
// Jacobian of one joint in the WORLD, LOCAL or LOCAL_WORLD_ALIGNED frame, such that J·v is the joint's spatial
// velocity expressed in that frame. Their time variations dJ along a motion (q, v): J·a + dJ·v is the joint's
// spatial acceleration in WORLD and LOCAL, and its classical acceleration in LOCAL_WORLD_ALIGNED.

#include <Eigen/Core>

#include "velkor/algorithm/kinematics.hpp"

namespace velkor {

/// data.J from the joint data and placements that an earlier forward kinematics left in `data`.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Matrix6x& computeJointJacobians(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data);

namespace impl {

/// Forward kinematics at q, then data.J.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Matrix6x& computeJointJacobians(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q);

/// J (6 x nv) of joint `joint_id` in `rf`, read from data.J and data.oMi; columns of joints that do not
/// support `joint_id` are zero.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename Matrix6xLike>
void getJointJacobian(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                      const DataTpl<Scalar, Options, JointCollectionTpl>& data, const JointIndex joint_id,
                      const ReferenceFrame rf, const Eigen::MatrixBase<Matrix6xLike>& J);

/// J (6 x nv) of joint `joint_id` in its LOCAL frame at q; updates the placements of the joints supporting it.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename Matrix6xLike>
void computeJointJacobian(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                          DataTpl<Scalar, Options, JointCollectionTpl>& data,
                          const Eigen::MatrixBase<ConfigVectorType>& q, const JointIndex joint_id,
                          const Eigen::MatrixBase<Matrix6xLike>& J);

/// Forward kinematics at (q, v), data.J, the world velocities data.ov and the time variation of J, data.dJ
/// (6 x nvE, world frame): column k of dJ is the time derivative of column k of J along the motion.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Matrix6x& computeJointJacobiansTimeVariation(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType>& v);

/// dJ (6 x nv): the time variation of the Jacobian of joint `joint_id` in `rf`, read from data.J, data.dJ,
/// data.oMi and data.ov (computeJointJacobiansTimeVariation first).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename Matrix6xLike>
void getJointJacobianTimeVariation(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                   const DataTpl<Scalar, Options, JointCollectionTpl>& data, const JointIndex joint_id,
                                   const ReferenceFrame rf, const Eigen::MatrixBase<Matrix6xLike>& dJ);

}  // namespace impl

using impl::computeJointJacobiansTimeVariation;
using impl::getJointJacobianTimeVariation;
using impl::computeJointJacobian;
using impl::computeJointJacobians;
using impl::getJointJacobian;

}  // namespace velkor

#include "velkor/algorithm/jacobian.hxx"

namespace velkor {
extern template const Data::Matrix6x& computeJointJacobians(const Model&, Data&);
extern template const Data::Matrix6x& impl::computeJointJacobians(const Model&, Data&,
                                                                  const Eigen::MatrixBase<Eigen::VectorXd>&);
extern template const Data::Matrix6x& impl::computeJointJacobians(
    const Model&, Data&, const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&);
extern template void impl::getJointJacobian(const Model&, const Data&, const JointIndex, const ReferenceFrame,
                                            const Eigen::MatrixBase<Data::Matrix6x>&);
extern template void impl::getJointJacobian(const Model&, const Data&, const JointIndex, const ReferenceFrame,
                                            const Eigen::MatrixBase<Eigen::Ref<Data::Matrix6x>>&);
extern template void impl::computeJointJacobian(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                const JointIndex, const Eigen::MatrixBase<Data::Matrix6x>&);
extern template void impl::computeJointJacobian(const Model&, Data&,
                                                const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&,
                                                const JointIndex, const Eigen::MatrixBase<Eigen::Ref<Data::Matrix6x>>&);
extern template const Data::Matrix6x& impl::computeJointJacobiansTimeVariation(
    const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&, const Eigen::MatrixBase<Eigen::VectorXd>&);
extern template const Data::Matrix6x& impl::computeJointJacobiansTimeVariation(
    const Model&, Data&, const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&,
    const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&);
extern template void impl::getJointJacobianTimeVariation(const Model&, const Data&, const JointIndex,
                                                         const ReferenceFrame,
                                                         const Eigen::MatrixBase<Data::Matrix6x>&);
extern template void impl::getJointJacobianTimeVariation(const Model&, const Data&, const JointIndex,
                                                         const ReferenceFrame,
                                                         const Eigen::MatrixBase<Eigen::Ref<Data::Matrix6x>>&);
}  // namespace velkor
