#pragma once
// Regressors: the dynamics of a model are linear in the inertial parameters of its bodies, and each function
// here returns the matrix Y of that linear map at a state, Y pi = the quantity, where pi stacks the parameters
// of the bodies of joints 1 to njoints - 1 in joint order. A body's ten dynamic parameters are those of
// Inertia::toDynamicParameters: m, m c (3), then the rotational inertia about the joint's origin (xx, xy, yy, xz,
// yz, zz), all in the joint's frame.

#include "velkor/multibody/data.hpp"
#include "velkor/multibody/model.hpp"

namespace velkor {

/// The centre of mass of the whole model as linear in (m, m c) of each body: a 3 x 4(njoints - 1) matrix, the
/// block of body i being [p_i, R_i] / (total mass) with oMi = (R_i, p_i) at q. Stored in data.staticRegressor;
/// also leaves liMi and oMi. Throws std::invalid_argument for a model of zero total mass.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Matrix3x& computeStaticRegressor(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q);

/// The 6 x 10 matrix Y with I a + v x* (I v) = Y I.toDynamicParameters() for every inertia I, all expressed in
/// one frame.
template <typename MotionVelocity, typename MotionAcceleration>
Eigen::Matrix<typename MotionVelocity::Scalar, 6, 10, 0> bodyRegressor(const MotionDense<MotionVelocity>& v,
                                                                      const MotionDense<MotionAcceleration>& a);

/// The body regressor of joint `joint_id`'s body from the velocity data.v and the acceleration data.a_gf
/// (gravity included) that rnea left; stored in data.bodyRegressor. Throws std::invalid_argument for a joint
/// index out of range.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::BodyRegressorType& jointBodyRegressor(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    JointIndex joint_id);

/// The body regressor of a body placed at frame `frame_id`, in that frame, from the motion rnea left on the
/// frame's parent joint; stored in data.bodyRegressor. Throws std::invalid_argument for a frame index out of
/// range.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::BodyRegressorType& frameBodyRegressor(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    FrameIndex frame_id);

/// tau = Y pi at (q, v, a) (armature excluded): an nv x 10(njoints - 1) matrix stored in
/// data.jointTorqueRegressor. Mimic joints are supported. Also leaves what rnea leaves (v, a_gf, liMi, f).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::MatrixXs& computeJointTorqueRegressor(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& a);

/// The kinetic energy (1/2) sum v_i^T I_i v_i = Y pi at (q, v): a row of 10(njoints - 1), stored in
/// data.kineticEnergyRegressor. Also leaves liMi and v (local frames).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::RowVectorXs& computeKineticEnergyRegressor(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType>& v);

/// The potential energy -sum m_i g . c_i (c_i the world centre of mass of body i) = Y pi at q: a row of
/// 10(njoints - 1), stored in data.potentialEnergyRegressor. Also leaves liMi and oMi.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::RowVectorXs& computePotentialEnergyRegressor(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q);

}  // namespace velkor

#include "velkor/algorithm/regressor.hxx"

namespace velkor {
extern template const Eigen::Matrix3Xd& computeStaticRegressor(const Model&, Data&,
                                                                const Eigen::MatrixBase<Eigen::VectorXd>&);
extern template const Eigen::Matrix3Xd& computeStaticRegressor(
    const Model&, Data&, const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&);
extern template Eigen::Matrix<double, 6, 10> bodyRegressor(const MotionDense<Motion>&, const MotionDense<Motion>&);
extern template const Data::BodyRegressorType& jointBodyRegressor(const Model&, Data&, JointIndex);
extern template const Data::BodyRegressorType& frameBodyRegressor(const Model&, Data&, FrameIndex);
extern template const Eigen::MatrixXd& computeJointTorqueRegressor(const Model&, Data&,
                                                                   const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                                   const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                                   const Eigen::MatrixBase<Eigen::VectorXd>&);
extern template const Eigen::MatrixXd& computeJointTorqueRegressor(
    const Model&, Data&, const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&,
    const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&,
    const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&);
extern template const Data::RowVectorXs& computeKineticEnergyRegressor(const Model&, Data&,
                                                                      const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                                      const Eigen::MatrixBase<Eigen::VectorXd>&);
extern template const Data::RowVectorXs& computeKineticEnergyRegressor(
    const Model&, Data&, const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&,
    const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&);
extern template const Data::RowVectorXs& computePotentialEnergyRegressor(const Model&, Data&,
                                                                        const Eigen::MatrixBase<Eigen::VectorXd>&);
extern template const Data::RowVectorXs& computePotentialEnergyRegressor(
    const Model&, Data&, const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&);
}  // namespace velkor
