/*
 * Builds the matrices that multiply the stacked inertial parameters to give a centre of mass, a
 * body force, joint torques or an energy. The whole-model functions check the sizes of their
 * output in `data`, run a kinematics or rnea pass on it, then fill one block of columns per body,
 * in joint order from joint 1. The single-body functions run no pass: they read the v and a_gf
 * that an earlier rnea call left, so that call has to come first. Results are returned as
 * references into `data`, so a later call that writes the same member changes them.
 */
#pragma once
// Regressors of the inertial parameters. A body's force I x for a motion x = (x_v, x_w) is linear in its
// parameters pi = (m, h = m c, I_O): f = m x_v + x_w x h, tau = h x x_v + I_O x_w, written as the 6 x 10 matrix
// L(x) below; the body regressor is L(a) + [v x*] L(v), and the joint-torque regressor carries each body's
// regressor up its support, projecting it on every joint subspace on the way.

#include <cstddef>
#include <stdexcept>

#include "velkor/algorithm/extras/joint-pass.hpp"
#include "velkor/algorithm/kinematics.hpp"
#include "velkor/algorithm/rnea.hpp"
#include "velkor/macros.hpp"

namespace velkor {
namespace internal {

/// L(x) with I x = L(x) pi: columns m, h (3), I_O (xx, xy, yy, xz, yz, zz).
template <typename D>
inline Eigen::Matrix<typename D::Scalar, 6, 10, 0> inertiaTimesMotionRegressor(const MotionDense<D>& x) {
  typedef typename D::Scalar S;
  // The zeros matter: only the nonzero coefficients are written below.
  Eigen::Matrix<S, 6, 10, 0> L = Eigen::Matrix<S, 6, 10, 0>::Zero();
  const Eigen::Matrix<S, 3, 1> xv = x.derived().linear(), xw = x.derived().angular();
  L.template block<3, 1>(0, 0) = xv;
  L.template block<3, 3>(0, 1) = skew(xw);
  // The minus sign comes from swapping the cross product: h x x_v = -(x_v x h).
  L.template block<3, 3>(3, 1) = -skew(xv);
  // I_O xw, column by parameter
  L(3, 4) = xw[0];
  // An off-diagonal term is one parameter but sits twice in the symmetric I_O, so its column has
  // two entries. For x_w = (1, 2, 3) the angular part of the xy column is (2, 1, 0).
  L(3, 5) = xw[1];
  L(4, 5) = xw[0];
  L(4, 6) = xw[1];
  L(3, 7) = xw[2];
  L(5, 7) = xw[0];
  L(4, 8) = xw[2];
  L(5, 8) = xw[1];
  L(5, 9) = xw[2];
  return L;
}

/// Total mass of the bodies of joints 1 to njoints - 1.
template <typename S, int O, template <typename, int> class JC>
inline S totalMass(const ModelTpl<S, O, JC>& model) {
  // Joint 0 is skipped, as it is in the columns of the regressors, so an inertia stored there
  // counts in neither.
  S m = S(0);
  for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) m += model.inertias[i].mass();
  return m;
}

/// Rows of joint j (or, for a mimic, of the joint it mimics) += S_j^T F, for a 6 x 10 force set F.
template <typename Data, typename F6x10>
struct RegressorProjectionStep {
  Data& data;
  // Held by reference: the caller moves F from joint to joint between visits, and the same step
  // object then projects the moved set.
  const F6x10& F;
  // First of the ten columns of the body that F belongs to, which stays the same while the visited
  // joint changes.
  Eigen::Index col;

  template <typename JM, typename JD>
  void operator()(const JM& jmodel, JD& jdata) const {
    // S is in the visited joint's own frame, so F must be expressed in that frame when the step
    // runs.
    const auto& Sd = jdata.S.matrix();
    if (Sd.cols() == 0) return;
    // Accumulates instead of assigning because a mimic joint and the joint it mimics write to the
    // same rows; the matrix must therefore start at zero.
    data.jointTorqueRegressor.block(jmodel.idx_v(), col, Sd.cols(), 10).noalias() += Sd.transpose() * F;
  }
};

}  // namespace internal

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Matrix3x& computeStaticRegressor(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q) {
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(data.staticRegressor.cols(), 4 * (model.njoints - 1),
                             "data.staticRegressor does not have 4 (njoints - 1) columns");
  const Scalar mass = internal::totalMass(model);
  // Written as a negated comparison so that a NaN mass is refused along with zero and negative
  // ones.
  if (!(mass > Scalar(0)))
    throw std::invalid_argument("The static regressor needs a model of positive total mass.");
  impl::forwardKinematics(model, data, q.derived());
  const Scalar k = Scalar(1) / mass;
  for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) {
    const auto& oMi = data.oMi[i];
    // Body i takes columns 4(i - 1) to 4i - 1, e.g. 8 to 11 for i = 3. Times (m, h) the block
    // gives (m p + R h) / mass, the body's share of the centre of mass.
    auto block = data.staticRegressor.template middleCols<4>(4 * Eigen::Index(i - 1));
    block.col(0) = k * oMi.translation();
    block.template rightCols<3>() = k * oMi.rotation();
  }
  return data.staticRegressor;
}

template <typename MotionVelocity, typename MotionAcceleration>
Eigen::Matrix<typename MotionVelocity::Scalar, 6, 10, 0> bodyRegressor(const MotionDense<MotionVelocity>& v,
                                                                      const MotionDense<MotionAcceleration>& a) {
  typedef typename MotionVelocity::Scalar S;
  typedef MotionTpl<S, 0> Motion;
  // A plain copy, so that an expression passed as v is evaluated once and not again in both
  // factors below.
  const Motion vm(v.derived());
  Eigen::Matrix<S, 6, 10, 0> Y = internal::inertiaTimesMotionRegressor(a);
  Y.noalias() += vm.toDualActionMatrix() * internal::inertiaTimesMotionRegressor(vm);
  return Y;
}

// The caller must have run rnea at the wanted state; the check below compares only the array sizes
// with the model.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::BodyRegressorType& jointBodyRegressor(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    JointIndex joint_id) {
  internal::checkJointId(model, joint_id);
  VELKOR_CHECK_INPUT_ARGUMENT(data.v.size() == std::size_t(model.njoints) &&
                              data.a_gf.size() == std::size_t(model.njoints));
  data.bodyRegressor = bodyRegressor(data.v[joint_id], data.a_gf[joint_id]);
  return data.bodyRegressor;
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::BodyRegressorType& frameBodyRegressor(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    FrameIndex frame_id) {
  VELKOR_CHECK_INPUT_ARGUMENT(frame_id < model.frames.size());
  const auto& frame = model.frames[frame_id];
  const JointIndex j = frame.parentJoint;
  internal::checkJointId(model, j);
  VELKOR_CHECK_INPUT_ARGUMENT(data.v.size() == std::size_t(model.njoints) &&
                              data.a_gf.size() == std::size_t(model.njoints));
  // Both motions are moved into the frame, so the parameters this matrix multiplies are also taken
  // about the frame's origin and axes. The placement is constant in the joint's frame, so the
  // spatial acceleration transforms like the velocity, with no extra velocity term.
  data.bodyRegressor = bodyRegressor(frame.placement.actInv(data.v[j]), frame.placement.actInv(data.a_gf[j]));
  return data.bodyRegressor;
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::MatrixXs& computeJointTorqueRegressor(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& a) {
  typedef DataTpl<Scalar, Options, JointCollectionTpl> Data;
  typedef typename Data::BodyRegressorType BodyRegressor;
  VELKOR_CHECK_ARGUMENT_SIZE(data.jointTorqueRegressor.rows(), model.nv,
                             "data.jointTorqueRegressor does not have nv rows");
  VELKOR_CHECK_ARGUMENT_SIZE(data.jointTorqueRegressor.cols(), 10 * (model.njoints - 1),
                             "data.jointTorqueRegressor does not have 10 (njoints - 1) columns");
  impl::rnea(model, data, q.derived(), v.derived(), a.derived());  // the sizes are checked here
  // Clears the previous call's values, as the projections add to the matrix; rows of joints that
  // do not support a body stay zero in its columns.
  data.jointTorqueRegressor.setZero();
  BodyRegressor F;
  for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) {
    F = bodyRegressor(data.v[i], data.a_gf[i]);
    const Eigen::Index col = 10 * Eigen::Index(i - 1);
    internal::RegressorProjectionStep<Data, BodyRegressor> step{data, F, col};
    // Walks from the body's joint to the root. In a chain 1-2-3 with i = 3, F is projected on
    // joint 3, moved into frame 2, projected on joint 2, moved into frame 1 and projected on joint
    // 1, all in columns 20 to 29.
    for (JointIndex j = i; j > 0; j = model.parents[j]) {
      internal::visitJointPass(model.joints[j], data.joints[j], step);
      // Must follow the projection, which needs F still in frame j. At a joint attached to the
      // universe the walk ends and F is formed anew for the next body, so the move is skipped.
      if (model.parents[j] > 0) internal::se3ActOnForceSetInPlace(data.liMi[j], F);
    }
  }
  return data.jointTorqueRegressor;
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::RowVectorXs& computeKineticEnergyRegressor(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType>& v) {
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(v.size(), model.nv, "The velocity vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(data.kineticEnergyRegressor.size(), 10 * (model.njoints - 1),
                             "data.kineticEnergyRegressor does not have 10 (njoints - 1) entries");
  impl::forwardKinematics(model, data, q.derived(), v.derived());
  for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) {
    const auto& vi = data.v[i];
    data.kineticEnergyRegressor.template segment<10>(10 * Eigen::Index(i - 1)).noalias() =
        Scalar(0.5) * vi.toVector().transpose() * internal::inertiaTimesMotionRegressor(vi);
  }
  return data.kineticEnergyRegressor;
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::RowVectorXs& computePotentialEnergyRegressor(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q) {
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(data.potentialEnergyRegressor.size(), 10 * (model.njoints - 1),
                             "data.potentialEnergyRegressor does not have 10 (njoints - 1) entries");
  impl::forwardKinematics(model, data, q.derived());
  // In world axes, hence the world placements below. With g = (0, 0, -9.81) and a joint origin at
  // height 2, the mass entry is 19.62.
  const auto g = model.gravity.linear();
  for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) {
    const auto& oMi = data.oMi[i];
    auto row = data.potentialEnergyRegressor.template segment<10>(10 * Eigen::Index(i - 1));
    // -g . (m p + R h)
    row[0] = -g.dot(oMi.translation());
    // h is in the joint's frame, so gravity is rotated into that frame: g . (R h) = (R^T g) . h.
    row.template segment<3>(1) = -(oMi.rotation().transpose() * g).transpose();
    // Potential energy in uniform gravity does not depend on the rotational inertia; the zeros
    // also overwrite whatever the row held before.
    row.template tail<6>().setZero();
  }
  return data.potentialEnergyRegressor;
}

}  // namespace velkor
