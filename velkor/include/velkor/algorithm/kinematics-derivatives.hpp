#pragma once
// Analytic derivatives of forward kinematics. One world-frame pass stores, for every velocity column k (joint
// j owning it), the terms from which the partial derivatives of any body's motion follow:
//   J_k    the world column of the Jacobian, ov = sum J_k v_k;
//   dJ_k   its time derivative, oa = sum (J_k a_k + dJ_k v_k);
//   dVdq_k = vb_k x J_k, with vb_k the world velocity of the frame the column turns about (the parent body of
//          j, or for the chains of one-axis bodies inside a joint, the body just before the column);
//   dAdq_k = ab_k x J_k + vb_k x dVdq_k, ab_k the acceleration of that frame;
//   dAdv_k = dJ_k + dVdq_k.
// For a body i on whose support column k lies, in the world frame (q moved along `integrate`):
//   d ov_i / dq_k = dVdq_k - ov_i x J_k,  d ov_i / dv_k = J_k,
//   d oa_i / dq_k = dAdq_k - oa_i x J_k - ov_i x dVdq_k,  d oa_i / dv_k = dAdv_k - ov_i x J_k,  d oa_i / da_k = J_k.
// In a frame attached to the body the frame's own motion is removed (LOCAL) or its rotation added back
// (LOCAL_WORLD_ALIGNED). Models with mimic joints are refused (std::invalid_argument).

#include <Eigen/Core>

#include "velkor/fwd.hpp"
#include "velkor/multibody/data.hpp"
#include "velkor/multibody/model.hpp"

namespace velkor {
namespace internal {

/// Output types of the derivative getters, taken as writable views (so that blocks and maps are accepted and
/// the getters are compiled once).
template <typename Scalar, int Options>
struct DerivativeOutputs {
  typedef Eigen::Ref<Eigen::Matrix<Scalar, 6, Eigen::Dynamic, Options>> Matrix6x;
  typedef Eigen::Ref<Eigen::Matrix<Scalar, 3, Eigen::Dynamic, Options>> Matrix3x;
  typedef Eigen::Ref<const Eigen::Matrix<Scalar, Eigen::Dynamic, 1, Options>> ConstVector;
};

/// Throws std::invalid_argument when the model has mimic joints, or when `data` does not have the sizes of a
/// workspace of `model`.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void checkDerivativeWorkspace(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                              const DataTpl<Scalar, Options, JointCollectionTpl>& data);

/// calc(q, v) of every joint.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void calcJointsFirstOrder(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                          DataTpl<Scalar, Options, JointCollectionTpl>& data,
                          const typename DerivativeOutputs<Scalar, Options>::ConstVector& q,
                          const typename DerivativeOutputs<Scalar, Options>::ConstVector& v);

/// The world pass above from the joint data already computed at (q, v): liMi, oMi, ov and J, dJ, dVdq, dAdv;
/// with `a` also oa, oa_gf (oa minus gravity) and dAdq. The local motions data.v, data.a are not touched.
/// With `placementsKnown`, liMi, oMi and J are taken as they are (a world pass at this configuration, such
/// as the inverse-inertia passes, has just written them). With `forceColumns` (and `a`), dFdq starts as
/// dAdq - g x J, the force pass of the dynamics derivatives going on from there. Sizes are the caller's checks.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void kinematicDerivativePass(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                             DataTpl<Scalar, Options, JointCollectionTpl>& data,
                             const typename DerivativeOutputs<Scalar, Options>::ConstVector& v,
                             const typename DerivativeOutputs<Scalar, Options>::ConstVector* a,
                             bool placementsKnown = false, bool forceColumns = false);

/// The partial derivatives of the spatial velocity (v_dq, v_dv) and, when the acceleration outputs are given,
/// of the spatial acceleration (a_dq, a_dv, a_da) of a frame at oMf attached to joint `joint_id`, expressed in
/// `rf`; every output is 6 x nv and fully written (zero outside the joint's support). Null outputs are skipped.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void frameMotionDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                            const DataTpl<Scalar, Options, JointCollectionTpl>& data, JointIndex joint_id,
                            const SE3Tpl<Scalar, Options>& oMf, ReferenceFrame rf,
                            typename DerivativeOutputs<Scalar, Options>::Matrix6x* v_dq,
                            typename DerivativeOutputs<Scalar, Options>::Matrix6x* v_dv,
                            typename DerivativeOutputs<Scalar, Options>::Matrix6x* a_dq,
                            typename DerivativeOutputs<Scalar, Options>::Matrix6x* a_dv,
                            typename DerivativeOutputs<Scalar, Options>::Matrix6x* a_da);

/// Throws std::out_of_range unless `joint_id` names a joint of `model`.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void checkJointIndex(const ModelTpl<Scalar, Options, JointCollectionTpl>& model, JointIndex joint_id);

}  // namespace internal

namespace impl {

/// Every term the kinematic derivative getters read, at (q, v, a): the world pass above. Also leaves the
/// placements (liMi, oMi) and the world velocities and accelerations (ov, oa, oa_gf) of every joint.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
void computeForwardKinematicsDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                         DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                         const Eigen::MatrixBase<ConfigVectorType>& q,
                                         const Eigen::MatrixBase<TangentVectorType1>& v,
                                         const Eigen::MatrixBase<TangentVectorType2>& a);

/// d v / dq and d v / dv (6 x nv each) of the spatial velocity of joint `joint_id` in `rf`.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void getJointVelocityDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                 const DataTpl<Scalar, Options, JointCollectionTpl>& data, JointIndex joint_id,
                                 ReferenceFrame rf, typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x v_dq,
                                 typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x v_dv);

/// d v / dq, then d a / dq, d a / dv, d a / da (6 x nv each) of the spatial velocity and acceleration of joint
/// `joint_id` in `rf`.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void getJointAccelerationDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                     const DataTpl<Scalar, Options, JointCollectionTpl>& data, JointIndex joint_id,
                                     ReferenceFrame rf,
                                     typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x v_dq,
                                     typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x a_dq,
                                     typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x a_dv,
                                     typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x a_da);

/// d p / dq and d p / dv (3 x nv each) of the velocity of the point at `placement` in joint `joint_id`'s frame:
/// in that point's frame (LOCAL) or in the world axes (LOCAL_WORLD_ALIGNED, and WORLD, where a point velocity
/// has the same coordinates).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void getPointVelocityDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                 const DataTpl<Scalar, Options, JointCollectionTpl>& data, JointIndex joint_id,
                                 const SE3Tpl<Scalar, Options>& placement, ReferenceFrame rf,
                                 typename internal::DerivativeOutputs<Scalar, Options>::Matrix3x v_dq,
                                 typename internal::DerivativeOutputs<Scalar, Options>::Matrix3x v_dv);

/// d p / dq of the point's velocity, then d / dq, d / dv, d / da of its classic acceleration (the second
/// derivative of its position: the spatial acceleration's linear part plus w x v), 3 x nv each, in the axes
/// of getPointVelocityDerivatives.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void getPointClassicAccelerationDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                            const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                            JointIndex joint_id, const SE3Tpl<Scalar, Options>& placement,
                                            ReferenceFrame rf,
                                            typename internal::DerivativeOutputs<Scalar, Options>::Matrix3x v_dq,
                                            typename internal::DerivativeOutputs<Scalar, Options>::Matrix3x a_dq,
                                            typename internal::DerivativeOutputs<Scalar, Options>::Matrix3x a_dv,
                                            typename internal::DerivativeOutputs<Scalar, Options>::Matrix3x a_da);

}  // namespace impl

using impl::computeForwardKinematicsDerivatives;
using impl::getJointAccelerationDerivatives;
using impl::getJointVelocityDerivatives;
using impl::getPointClassicAccelerationDerivatives;
using impl::getPointVelocityDerivatives;

/// d vcom / dq (3 x nv, world frame) of the velocity of the centre of mass, from the placements, body
/// velocities and joint data that centerOfMass(q, v) or computeAllTerms left in `data`. Rewrites from them the
/// world terms of the derivative pass (J, dJ, dVdq, dAdv, ov) and the subtree masses, centres of mass and
/// their velocities (mass, com, vcom, world frame). A model without mass gives a zero matrix.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void getCenterOfMassVelocityDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                        DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                        typename internal::DerivativeOutputs<Scalar, Options>::Matrix3x vcom_dq);

}  // namespace velkor

#include "velkor/algorithm/kinematics-derivatives.hxx"

namespace velkor {
namespace internal {
extern template void checkDerivativeWorkspace(const Model&, const Data&);
extern template void calcJointsFirstOrder(const Model&, Data&, const DerivativeOutputs<double, 0>::ConstVector&,
                                          const DerivativeOutputs<double, 0>::ConstVector&);
extern template void kinematicDerivativePass(const Model&, Data&, const DerivativeOutputs<double, 0>::ConstVector&,
                                             const DerivativeOutputs<double, 0>::ConstVector*, bool, bool);
extern template void frameMotionDerivatives(const Model&, const Data&, JointIndex, const SE3&, ReferenceFrame,
                                            DerivativeOutputs<double, 0>::Matrix6x*,
                                            DerivativeOutputs<double, 0>::Matrix6x*,
                                            DerivativeOutputs<double, 0>::Matrix6x*,
                                            DerivativeOutputs<double, 0>::Matrix6x*,
                                            DerivativeOutputs<double, 0>::Matrix6x*);
extern template void checkJointIndex(const Model&, JointIndex);
}  // namespace internal
namespace impl {
extern template void computeForwardKinematicsDerivatives(const Model&, Data&,
                                                         const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                         const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                         const Eigen::MatrixBase<Eigen::VectorXd>&);
extern template void computeForwardKinematicsDerivatives(
    const Model&, Data&, const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&,
    const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&,
    const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&);
extern template void getJointVelocityDerivatives(const Model&, const Data&, JointIndex, ReferenceFrame,
                                                 internal::DerivativeOutputs<double, 0>::Matrix6x,
                                                 internal::DerivativeOutputs<double, 0>::Matrix6x);
extern template void getJointAccelerationDerivatives(const Model&, const Data&, JointIndex, ReferenceFrame,
                                                     internal::DerivativeOutputs<double, 0>::Matrix6x,
                                                     internal::DerivativeOutputs<double, 0>::Matrix6x,
                                                     internal::DerivativeOutputs<double, 0>::Matrix6x,
                                                     internal::DerivativeOutputs<double, 0>::Matrix6x);
extern template void getPointVelocityDerivatives(const Model&, const Data&, JointIndex, const SE3&, ReferenceFrame,
                                                 internal::DerivativeOutputs<double, 0>::Matrix3x,
                                                 internal::DerivativeOutputs<double, 0>::Matrix3x);
extern template void getPointClassicAccelerationDerivatives(const Model&, const Data&, JointIndex, const SE3&,
                                                            ReferenceFrame,
                                                            internal::DerivativeOutputs<double, 0>::Matrix3x,
                                                            internal::DerivativeOutputs<double, 0>::Matrix3x,
                                                            internal::DerivativeOutputs<double, 0>::Matrix3x,
                                                            internal::DerivativeOutputs<double, 0>::Matrix3x);
}  // namespace impl
extern template void getCenterOfMassVelocityDerivatives(const Model&, Data&,
                                                        internal::DerivativeOutputs<double, 0>::Matrix3x);
}  // namespace velkor
