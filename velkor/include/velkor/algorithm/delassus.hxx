#pragma once

#include <Eigen/Cholesky>
#include <Eigen/LU>
#include <cmath>
#include <stdexcept>
#include <string>

#include "velkor/algorithm/delassus-operators.hpp"
#include "velkor/algorithm/jacobian.hpp"
#include "velkor/multibody/model-composition.hpp"
#include "velkor/spatial/skew.hpp"

namespace velkor {

namespace internal {

/// One body of a constraint: the joint carrying it, the map from the world spatial velocity of that body
/// to the constraint rows (rows beyond the constraint size are zero), the sign of its part of the constraint
/// velocity, and the lists of the recursion (P: motion maps up the chain, L: responses to the rows' forces).
template <typename Scalar, int Options>
struct DelassusSide {
  typedef Eigen::Matrix<Scalar, 6, 6, Options> Matrix6;
  typedef std::vector<Matrix6, Eigen::aligned_allocator<Matrix6>> Matrix6Vector;
  std::size_t constraint;
  JointIndex joint;
  Matrix6 A;
  Scalar sign;
  Matrix6Vector* P;
  Matrix6Vector* L;
};

/// Forward pass: kinematics and world Jacobian columns from q, body inertias in the world into oYcrb and,
/// as 6 x 6 matrices, into oYaba.
template <typename Scalar, int Options, template <typename, int> class JC, typename ConfigVectorType>
void delassusForwardPass(const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
                         const Eigen::MatrixBase<ConfigVectorType>& q) {
  computeJointJacobians(model, data, q);
  for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) {
    data.oYcrb[i] = data.oMi[i].act(model.inertias[i]);
    data.oYaba[i] = data.oYcrb[i].matrix();
  }
}

/// Visitor of the backward pass that does nothing: the plain Delassus matrix needs no per-joint extra.
struct NoJointVisit {
  template <typename SType, typename DinvType>
  void operator()(JointIndex, const SType&, const DinvType&) const {}
};

/// One joint of the backward pass with temporaries of type MatrixD (nv x nv) and Matrix6xD (6 x nv); ends
/// with visit(i, S, D^-1).
template <typename MatrixD, typename Matrix6xD, typename Scalar, int Options, template <typename, int> class JC,
          typename Visit>
void delassusBackwardStep(const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
                          JointIndex i, Visit& visit) {
  typedef Eigen::Matrix<Scalar, 6, 6, Options> Matrix6;
  const int idx_v = model.joints[i].idx_v(), nv = model.joints[i].nv();
  const Matrix6& Y = data.oYaba[i];
  const auto S = jointColumnBlock(model.joints[i], data.J);
  const Matrix6xD U = Y * S;
  MatrixD D = S.transpose() * U;
  D.diagonal() += model.armature.segment(idx_v, nv);
  const Eigen::LLT<MatrixD> llt(D);
  if (llt.info() != Eigen::Success || !D.allFinite())
    throw std::invalid_argument("The articulated inertia of joint " + std::to_string(i) +
                                " is not positive definite: the Delassus matrix cannot be computed.");
  const MatrixD Dinv = llt.solve(MatrixD::Identity(nv, nv));
  const Matrix6xD SDinv = S * Dinv;
  data.oK[i].noalias() = SDinv * S.transpose();
  data.oL[i].setIdentity();
  data.oL[i].noalias() -= SDinv * U.transpose();
  const JointIndex parent = model.parents[i];
  if (parent > 0) {
    data.oYaba[parent] += Y;
    data.oYaba[parent].noalias() -= U * (Dinv * U.transpose());
  }
  visit(i, S, Dinv);
}

/// Backward pass, leaves first: for joint i with world subspace S (its columns of J), U = Y S and
/// D = S^T U + armature; oK = S D^-1 S^T, oL = I - S D^-1 U^T, and the parent receives Y - U D^-1 U^T.
/// Joints of up to six velocities work on the stack; wider (composite) joints on the heap. After each joint's
/// step, visit(i, S, D^-1) sees its world subspace and inverse joint inertia (D^-1 is 1 x 1 for one velocity).
template <typename Scalar, int Options, template <typename, int> class JC, typename Visit = NoJointVisit>
void delassusBackwardPass(const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
                          Visit&& visit = Visit()) {
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic, Options, 6, 6> MatrixSmall;
  typedef Eigen::Matrix<Scalar, 6, Eigen::Dynamic, Options, 6, 6> Matrix6xSmall;
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic, Options> MatrixX;
  typedef Eigen::Matrix<Scalar, 6, Eigen::Dynamic, Options> Matrix6x;
  typedef Eigen::Matrix<Scalar, 6, 1, Options> Vector6;
  for (JointIndex i = JointIndex(model.njoints) - 1; i > 0; --i) {
    if (model.joints[i].nv() == 1) {  // the common case: D is a number
      const int idx_v = model.joints[i].idx_v();
      const Vector6 S = data.J.col(idx_v);
      const Vector6 U = data.oYaba[i] * S;
      const Scalar d = S.dot(U) + model.armature[idx_v];
      if (!(d > Scalar(0)) || !std::isfinite(d))
        throw std::invalid_argument("The articulated inertia of joint " + std::to_string(i) +
                                    " is not positive definite: the Delassus matrix cannot be computed.");
      const Vector6 SDinv = S / d;
      data.oK[i].noalias() = SDinv * S.transpose();
      data.oL[i].setIdentity();
      data.oL[i].noalias() -= SDinv * U.transpose();
      const JointIndex parent = model.parents[i];
      if (parent > 0) {
        data.oYaba[parent] += data.oYaba[i];
        data.oYaba[parent].noalias() -= (U / d) * U.transpose();
      }
      visit(i, S, Eigen::Matrix<Scalar, 1, 1, Options>::Constant(Scalar(1) / d));
    } else if (model.joints[i].nv() <= 6)
      delassusBackwardStep<MatrixSmall, Matrix6xSmall>(model, data, i, visit);
    else
      delassusBackwardStep<MatrixX, Matrix6x>(model, data, i, visit);
  }
}

/// The argument checks shared by both Delassus algorithms, made before anything is written; returns whether
/// a constraint with rows moves a second body.
template <typename Scalar, int Options, template <typename, int> class JC, typename ConfigVectorType,
          class ModelAllocator, class DataAllocator, typename MatrixType>
bool checkDelassusArguments(const ModelTpl<Scalar, Options, JC>& model, const DataTpl<Scalar, Options, JC>& data,
                            const Eigen::MatrixBase<ConfigVectorType>& q,
                            const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& contact_models,
                            const std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator>& contact_datas,
                            const Eigen::MatrixBase<MatrixType>& delassus, const Scalar mu) {
  checkDelassusSize(model.nq, q.size(), "The joint configuration vector is not of right size");
  if (!(mu >= Scalar(0))) throw std::invalid_argument("mu has to be positive");
  checkDelassusSize(Eigen::Index(contact_datas.size()), Eigen::Index(contact_models.size()),
                    "contact models and data size are not the same");
  const Eigen::Index total = constraintTotalSize(contact_models);
  checkDelassusSize(total, delassus.rows(),
                    "delassus_.rows() is different from (Eigen::DenseIndex)constraint_total_size");
  checkDelassusSize(total, delassus.cols(),
                    "delassus_.cols() is different from (Eigen::DenseIndex)constraint_total_size");
  // Everything the passes index is checked before anything is written.
  if (!model.mimicking_joints.empty())
    throw std::invalid_argument("This algorithm does not support Joint Mimic type in the model.");
  if (!model.check(data)) throw std::invalid_argument("data was not built for this model.");
  bool two_body = false;
  for (std::size_t c = 0; c < contact_models.size(); ++c) {
    const auto& cm = contact_models[c];
    const auto& cd = contact_datas[c];
    if (cm.joint1_id >= std::size_t(model.njoints)) throw std::invalid_argument("joint1_id is not valid.");
    if (cm.joint2_id >= std::size_t(model.njoints)) throw std::invalid_argument("joint2_id is not valid.");
    if (cm.size() > 0 && cm.reference_frame != LOCAL && cm.reference_frame != LOCAL_WORLD_ALIGNED)
      throw std::invalid_argument("contact_models[" + std::to_string(c) +
                                  "]: reference_frame should be LOCAL or LOCAL_WORLD_ALIGNED");
    if (cd.extended_motion_propagators_joint1.size() != model.supports[cm.joint1_id].size() ||
        cd.lambdas_joint1.size() != model.supports[cm.joint1_id].size() ||
        cd.extended_motion_propagators_joint2.size() != model.supports[cm.joint2_id].size())
      throw std::invalid_argument("contact_datas[" + std::to_string(c) +
                                  "] was not created from its constraint model on this model.");
    if (cm.joint2_id != 0 && cm.size() > 0) two_body = true;
  }
  return two_body;
}

/// Whether every constraint with rows holds a single body (frame 2 fixed in the world).
template <typename Scalar, int Options, class ModelAllocator>
bool allConstraintsOnOneBody(const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& cms) {
  for (const auto& cm : cms)
    if (cm.size() > 0 && cm.joint2_id != 0) return false;
  return true;
}

/// Hangs the constraint inertia of mass m at the constraint frame of a one-body constraint (and the rotational
/// inertia m I3 for a frame constraint), in the world frame, on its joint's entry of oYaba. A constraint
/// without rows, or on the universe, has no damping to stand for: it loads nothing.
template <typename Scalar, int Options, typename Matrix6Vector>
void addConstraintInertia(const RigidConstraintModelTpl<Scalar, Options>& cm,
                          const RigidConstraintDataTpl<Scalar, Options>& cd, const Scalar m, Matrix6Vector& oYaba) {
  typedef Eigen::Matrix<Scalar, 3, 3, Options> Matrix3;
  if (cm.joint1_id == 0 || cm.size() == 0) return;
  const Matrix3 P = skew(cd.oMc1.translation());
  auto& Y = oYaba[cm.joint1_id];
  Y.template block<3, 3>(0, 0).diagonal().array() += m;
  Y.template block<3, 3>(0, 3) -= m * P;
  Y.template block<3, 3>(3, 0) += m * P;
  Y.template block<3, 3>(3, 3) -= m * P * P;
  if (cm.type == CONTACT_6D) Y.template block<3, 3>(3, 3).diagonal().array() += m;
}

/// Map from a world spatial velocity (linear, angular) at the world origin to the velocity of the point
/// `point` (3 rows) or of the frame (6 rows) in axes R.
template <typename Matrix6, typename Matrix3, typename Vector3>
Matrix6 delassusRowMap(const Matrix3& Rt, const Vector3& point, int rows) {
  Matrix6 A = Matrix6::Zero();
  A.template block<3, 3>(0, 0) = Rt;
  A.template block<3, 3>(0, 3) = -Rt * skew(point);
  if (rows == 6) A.template block<3, 3>(3, 3) = Rt;
  return A;
}

}  // namespace internal

template <typename Scalar, int Options, template <typename, int> class JC, typename ConfigVectorType,
          class ModelAllocator, class DataAllocator, typename MatrixType>
void computeDelassusMatrix(const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
                           const Eigen::MatrixBase<ConfigVectorType>& q,
                           const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& contact_models,
                           std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator>& contact_datas,
                           const Eigen::MatrixBase<MatrixType>& delassus_, const Scalar mu) {
  typedef Eigen::Matrix<Scalar, 6, 6, Options> Matrix6;
  typedef Eigen::Matrix<Scalar, 3, 3, Options> Matrix3;
  typedef Eigen::Matrix<Scalar, 3, 1, Options> Vector3;
  typedef internal::DelassusSide<Scalar, Options> Side;
  MatrixType& delassus = const_cast<MatrixType&>(delassus_.derived());

  const bool two_body = internal::checkDelassusArguments(model, data, q, contact_models, contact_datas, delassus, mu);

  internal::delassusForwardPass(model, data, q);
  for (std::size_t c = 0; c < contact_models.size(); ++c)
    contact_models[c].updatePlacements(model, data, contact_datas[c]);
  // The damping inertias stand for mu (I + mu G)^-1 only when each constraint moves a single body; with a
  // two-body constraint the damped form is taken from the undamped matrix below.
  const bool damp_by_inertia = mu > Scalar(0) && !two_body;
  if (damp_by_inertia) {
    for (std::size_t c = 0; c < contact_models.size(); ++c)
      internal::addConstraintInertia(contact_models[c], contact_datas[c], mu, data.oYaba);
  }
  internal::delassusBackwardPass(model, data);
  if (contact_models.empty()) return;

  // The bodies of the constraints, joint 1 first; a body on the universe does not move and adds nothing.
  std::vector<Side> sides;
  std::vector<typename Side::Matrix6Vector> lambdas2(contact_models.size());
  for (std::size_t c = 0; c < contact_models.size(); ++c) {
    const auto& cm = contact_models[c];
    auto& cd = contact_datas[c];
    const int m = cm.size();
    if (m == 0) continue;
    const bool local = cm.reference_frame == LOCAL;
    const Matrix3 Rt = local ? Matrix3(cd.oMc1.rotation().transpose()) : Matrix3(Matrix3::Identity());
    const Vector3& p1 = cd.oMc1.translation();
    // A frame constraint compares both bodies at frame 1's origin; a point constraint at each frame's origin.
    const Vector3& p2 = cm.type == CONTACT_6D ? p1 : cd.oMc2.translation();
    if (cm.joint1_id != 0)
      sides.push_back(Side{c, cm.joint1_id, internal::delassusRowMap<Matrix6>(Rt, p1, m), Scalar(1),
                           &cd.extended_motion_propagators_joint1, &cd.lambdas_joint1});
    if (cm.joint2_id != 0) {
      lambdas2[c].assign(model.supports[cm.joint2_id].size(), Matrix6::Zero());
      sides.push_back(Side{c, cm.joint2_id, internal::delassusRowMap<Matrix6>(Rt, p2, m), Scalar(-1),
                           &cd.extended_motion_propagators_joint2, &lambdas2[c]});
    }
  }
  // P[k] carries the rows' motion map to position k of the chain; L[k] gathers the world acceleration of
  // the body at position k per unit row force, from the joints at positions 1 ... k.
  for (Side& side : sides) {
    const auto& s = model.supports[side.joint];
    const std::size_t n = s.size();
    auto& P = *side.P;
    auto& L = *side.L;
    P[n - 1] = side.A;
    for (std::size_t i = n - 1; i >= 2; --i) {
      L[i].noalias() = data.oK[s[i]] * P[i].transpose();
      P[i - 1].noalias() = P[i] * data.oL[s[i]];
    }
    L[1].noalias() = data.oK[s[1]] * P[1].transpose();
    for (std::size_t j = 2; j < n; ++j) L[j] += data.oL[s[j]] * L[j - 1];
  }

  std::vector<Eigen::Index> offset(contact_models.size() + 1, 0);
  for (std::size_t c = 0; c < contact_models.size(); ++c) offset[c + 1] = offset[c] + contact_models[c].size();
  delassus.setZero();
  for (const Side& a : sides) {
    for (const Side& b : sides) {
      if (a.constraint > b.constraint) continue;
      std::size_t ka = 0, kb = 0;
      findCommonAncestor(model, a.joint, b.joint, ka, kb);
      if (ka == 0) continue;  // only the universe in common: no coupling
      const int ma = contact_models[a.constraint].size(), mb = contact_models[b.constraint].size();
      delassus.block(offset[a.constraint], offset[b.constraint], ma, mb).noalias() +=
          (a.sign * b.sign) * ((*a.P)[ka].topRows(ma) * (*b.L)[kb].leftCols(mb));
    }
  }
  // Blocks below the diagonal blocks mirror those above.
  delassus.template triangularView<Eigen::StrictlyLower>() = delassus.transpose();

  if (mu > Scalar(0) && two_body) {
    typedef Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic, Options> MatrixX;
    const MatrixX G = delassus;
    MatrixX K = mu * G;
    K.diagonal().array() += Scalar(1);
    // G (I + mu G)^-1 = (I + mu G)^-1 G, as both are functions of G.
    const MatrixX damped = K.partialPivLu().solve(G);
    delassus = Scalar(0.5) * (damped + damped.transpose());
  }
}

template <typename Scalar, int Options, template <typename, int> class JC, typename ConfigVectorType,
          class ModelAllocator, class DataAllocator, typename MatrixType>
void computeDampedDelassusMatrixInverse(
    const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q,
    const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& contact_models,
    std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator>& contact_datas,
    const Eigen::MatrixBase<MatrixType>& result_, const Scalar mu, const bool scaled,
    const bool use_branch_algorithm) {
  MatrixType& result = const_cast<MatrixType&>(result_.derived());
  if (!(mu >= Scalar(1e-12))) throw std::invalid_argument("mu is too small.");
  // (G + mu I)^-1 = m (I - m X) with m = 1 / mu and X = G (I + m G)^-1, the Delassus matrix damped by m.
  const Scalar m = Scalar(1) / mu;
  if (use_branch_algorithm && internal::allConstraintsOnOneBody(contact_models)) {
    computeBranchDelassusMatrix(model, data, q, contact_models, contact_datas, result, m);
    result.template triangularView<Eigen::StrictlyLower>() = result.transpose();
  } else {
    computeDelassusMatrix(model, data, q, contact_models, contact_datas, result, m);
  }
  result *= -m;
  result.diagonal().array() += Scalar(1);
  if (!scaled) result *= m;
}

}  // namespace velkor

#include "velkor/algorithm/delassus-branch.hxx"
