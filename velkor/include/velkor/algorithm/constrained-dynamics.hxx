#pragma once

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "velkor/algorithm/crba.hpp"
#include "velkor/algorithm/kinematics.hpp"
#include "velkor/algorithm/rnea.hpp"
#include "velkor/spatial/explog.hpp"

namespace velkor {

namespace internal {

inline void checkVectorSize(Eigen::Index expected, Eigen::Index got, const char* hint) {
  if (expected != got)
    throw std::invalid_argument("wrong argument size: expected " + std::to_string(expected) + ", got " +
                                std::to_string(got) + "\nhint: " + hint + "\n");
}

/// Velocity, drift acceleration (at ddq = 0) and position error of one constraint, in its rows' frame,
/// from data.v and data.a (local body velocities and accelerations) and the placements of `cd`. The error
/// is zero when frame 2 sits at desired_contact_placement in frame 1 (c1Mc2 equal to it; for a point
/// constraint, its translation).
template <typename Scalar, int Options, template <typename, int> class JC>
void constraintKinematics(const RigidConstraintModelTpl<Scalar, Options>& cm, const DataTpl<Scalar, Options, JC>& data,
                          RigidConstraintDataTpl<Scalar, Options>& cd, Eigen::Ref<Eigen::VectorXd> velocity,
                          Eigen::Ref<Eigen::VectorXd> drift, Eigen::Ref<Eigen::VectorXd> error) {
  typedef MotionTpl<Scalar, Options> Motion;
  typedef Eigen::Matrix<Scalar, 3, 1> Vector3;
  // Velocities and drift accelerations of both frames, each in its own frame. Frame 2 is computed whatever
  // its joint: a constraint between two moving bodies takes both contributions.
  const Motion v1 = cm.joint1_id ? cm.joint1_placement.actInv(data.v[cm.joint1_id]) : Motion::Zero();
  const Motion a1 = cm.joint1_id ? cm.joint1_placement.actInv(data.a[cm.joint1_id]) : Motion::Zero();
  const Motion v2 = cm.joint2_id ? cm.joint2_placement.actInv(data.v[cm.joint2_id]) : Motion::Zero();
  const Motion a2 = cm.joint2_id ? cm.joint2_placement.actInv(data.a[cm.joint2_id]) : Motion::Zero();
  cd.contact1_velocity = v1;
  cd.contact2_velocity = v2;
  cd.contact1_acceleration_drift = a1;
  cd.contact2_acceleration_drift = a2;
  const auto& c1Mc2 = cd.c1Mc2;
  const Eigen::Matrix<Scalar, 3, 3>& R1 = cd.oMc1.rotation();
  const Vector3 w1 = v1.angular();
  if (cm.type == CONTACT_6D) {
    const Motion v2in1 = c1Mc2.act(v2);
    const Motion rel = v1 - v2in1;                                  // relative velocity in frame 1
    const Motion gamma = a1 - c1Mc2.act(a2) + v1.cross(v2in1);      // d/dt of it at ddq = 0
    // Frame 1 relative to where the desired placement c1Mc2 = desired_contact_placement puts it, in frame 1
    // (with the identity: frame 1 relative to frame 2).
    const Motion err = -log6(c1Mc2 * cm.desired_contact_placement.inverse());
    if (cm.reference_frame == LOCAL) {
      velocity = rel.toVector();
      drift = gamma.toVector();
      error = err.toVector();
    } else {  // world axes at frame 1: the same vectors rotated, plus the rotation of the axes
      const Vector3 wo = R1 * w1;
      velocity.template head<3>() = R1 * rel.linear();
      velocity.template tail<3>() = R1 * rel.angular();
      drift.template head<3>() = R1 * gamma.linear() + wo.cross(R1 * rel.linear());
      drift.template tail<3>() = R1 * gamma.angular() + wo.cross(R1 * rel.angular());
      error.template head<3>() = R1 * err.linear();
      error.template tail<3>() = R1 * err.angular();
    }
  } else if (cm.type == CONTACT_3D) {
    // A point contact holds the point itself: its rows are the relative velocity and the relative classical
    // acceleration of the two points (second derivative of p1 - p2), in world axes or in frame 1's axes. The
    // time derivative of the frame-1 velocity would add -w1 x rel, a turning of the axes rather than a motion
    // of the points: a moving point would keep its velocity in frame 1 instead of in the world.
    const Vector3 acc1 = a1.linear() + v1.angular().cross(v1.linear());
    const Vector3 acc2 = a2.linear() + v2.angular().cross(v2.linear());
    const Eigen::Matrix<Scalar, 3, 3>& Rc = c1Mc2.rotation();
    const Vector3 rel = v1.linear() - Rc * v2.linear();  // in frame 1
    if (cm.reference_frame == LOCAL) {
      velocity = rel;
      drift = acc1 - Rc * acc2;
      error = cm.desired_contact_placement.translation() - c1Mc2.translation();
    } else {
      velocity = R1 * rel;
      drift = R1 * acc1 - cd.oMc2.rotation() * acc2;
      error = R1 * cm.desired_contact_placement.translation() + cd.oMc1.translation() - cd.oMc2.translation();
    }
  }
}

/// Proximal iterations on the contact factorisation held in data.contact_chol, with the right-hand side
/// [rhs_c; rhs_v] in data.primal_rhs_contact: (J M^-1 J^T + mu) lambda = rhs_c - J M^-1 rhs_v + mu lambda_prev
/// until lambda stops changing. The solution of the KKT system, [-lambda; x], is left in
/// data.primal_dual_contact_solution, lambda in data.lambda_c; settings receive residuals and iterations.
template <typename Scalar, int Options, template <typename, int> class JC>
void proximalIterations(DataTpl<Scalar, Options, JC>& data, Eigen::Index m, Eigen::Index nv,
                        ProximalSettingsTpl<Scalar>& settings) {
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, 1> VectorXs;
  const VectorXs& rhs = data.primal_rhs_contact;
  VectorXs& lambda = data.lambda_c;
  VectorXs& previous = data.lambda_c_prox;
  VectorXs& sol = data.primal_dual_contact_solution;
  lambda.setZero(m);
  previous.resize(m);
  sol.resize(m + nv);
  settings.iter = 0;
  settings.absolute_residual = settings.relative_residual = Scalar(0);
  for (int k = 0; k < settings.max_iter; ++k) {
    sol.head(m) = rhs.head(m) + settings.mu * lambda;
    sol.tail(nv) = rhs.tail(nv);
    data.contact_chol.solveInPlace(sol);
    previous = lambda;
    lambda = -sol.head(m);
    const Scalar change = m > 0 ? (lambda - previous).template lpNorm<Eigen::Infinity>() : Scalar(0);
    const Scalar size = m > 0 ? lambda.template lpNorm<Eigen::Infinity>() : Scalar(0);
    settings.iter = k + 1;
    settings.absolute_residual = change;
    settings.relative_residual = m > 0 ? change / std::max(size, Scalar(1e-300)) : Scalar(0);
    if (settings.mu == Scalar(0) || change <= settings.absolute_accuracy ||
        change <= settings.relative_accuracy * size)
      break;
  }
  if (!lambda.allFinite() || !sol.allFinite())
    throw std::runtime_error("The proximal iterations of the constrained dynamics gave non-finite values.");
}

}  // namespace internal

template <typename Scalar, int Options, template <typename, int> class JC, class Allocator>
void initConstraintDynamics(const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
                            const std::vector<RigidConstraintModelTpl<Scalar, Options>, Allocator>& contact_models) {
  Eigen::Index m = 0;
  for (const auto& cm : contact_models) {
    cm.checkAgainst(model);
    m += cm.size();
  }
  // Everything constraintDynamics works in, sized once here (it sizes them itself when not done).
  data.contact_chol.allocate(model, contact_models);
  data.lambda_c.setZero(m);
  data.lambda_c_prox.setZero(m);
  data.primal_rhs_contact.setZero(m + model.nv);
  data.primal_dual_contact_solution.setZero(m + model.nv);
}

template <typename Scalar, int Options, template <typename, int> class JC, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2, class ModelAllocator, class DataAllocator>
const typename DataTpl<Scalar, Options, JC>::VectorXs& constraintDynamics(
    const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& tau,
    const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& contact_models,
    std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator>& contact_datas,
    ProximalSettingsTpl<Scalar>& settings) {
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, 1> VectorXs;
  // Every argument is checked before anything is written.
  internal::checkVectorSize(model.nq, q.size(), "q.size() is different from model.nq");
  internal::checkVectorSize(model.nv, v.size(), "v.size() is different from model.nv");
  internal::checkVectorSize(model.nv, tau.size(), "tau.size() is different from model.nv");
  checkConstraints(model, contact_models, contact_datas);
  if (!model.mimicking_joints.empty())
    throw std::invalid_argument("This algorithm does not support Joint Mimic type in the model.");
  if (settings.max_iter < 1) throw std::invalid_argument("prox_settings.max_iter should be at least 1.");
  if (!(settings.mu >= Scalar(0))) throw std::invalid_argument("prox_settings.mu should be non-negative.");
  if (!model.check(data)) throw std::invalid_argument("data was not built for this model.");

  // The factorisation lives in data.contact_chol; it is laid out again only when the model or the
  // constraint rows changed, so that repeated calls allocate nothing.
  auto& chol = data.contact_chol;
  if (!chol.isAllocatedFor(model, contact_models)) chol.allocate(model, contact_models);
  const Eigen::Index m = chol.constraintDim(), nv = model.nv;

  crbaWorldConvention(model, data, q);  // M (upper triangle), oMi, J
  nonLinearEffects(model, data, q, v);  // nle, body velocities v, accelerations a_gf at ddq = 0 with gravity
  // The drift accelerations: a_gf carries the root's -g through each body, a = a_gf + (body frame of g).
  for (JointIndex i = 0; i < JointIndex(model.njoints); ++i)
    data.a[i] = data.a_gf[i] + data.oMi[i].actInv(model.gravity);
  chol.compute(model, data, contact_models, contact_datas, settings.mu);

  // Right-hand side of the constraint rows: the corrected desired acceleration minus the drift.
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, 1, Options, 6, 1> RowsVector;
  VectorXs& rhs = data.primal_rhs_contact;
  rhs.resize(m + nv);
  Eigen::Index row = 0;
  for (std::size_t i = 0; i < contact_models.size(); ++i) {
    const auto& cm = contact_models[i];
    auto& cd = contact_datas[i];
    const int s = cm.size();
    RowsVector velocity(s), drift(s), error(s);
    internal::constraintKinematics(cm, data, cd, velocity, drift, error);
    const auto desiredVelocity = cm.desired_contact_velocity.toVector().head(s);
    const auto desiredAcceleration = cm.desired_contact_acceleration.toVector().head(s);
    const RowsVector velocityError = velocity - desiredVelocity;
    const RowsVector corrected = desiredAcceleration - cm.corrector.Kd.head(s).cwiseProduct(velocityError) -
                                 cm.corrector.Kp.head(s).cwiseProduct(error);
    cd.contact_velocity_error.setZero();
    cd.contact_placement_error.setZero();
    cd.contact_acceleration_desired.setZero();
    cd.contact_velocity_error.toVector().head(s) = velocityError;
    cd.contact_placement_error.toVector().head(s) = error;
    cd.contact_acceleration_desired.toVector().head(s) = corrected;
    rhs.segment(row, s) = corrected - drift;
    row += s;
  }
  rhs.tail(nv) = tau - data.nle;

  internal::proximalIterations(data, m, nv, settings);
  const VectorXs& lambda = data.lambda_c;
  const VectorXs& sol = data.primal_dual_contact_solution;
  data.ddq = sol.tail(nv);

  // Forces and the acceleration reached, per constraint.
  row = 0;
  for (std::size_t i = 0; i < contact_models.size(); ++i) {
    const int s = contact_models[i].size();
    auto& cd = contact_datas[i];
    cd.contact_force.setZero();
    cd.contact_force.toVector().head(s) = lambda.segment(row, s);
    row += s;
  }
  // The inputs of this call, for computeConstraintDynamicsDerivatives (sized once, then reused).
  auto& inputs = data.workVectorList_0;
  if (inputs.size() != 3) inputs.resize(3);
  inputs[0] = q;
  inputs[1] = v;
  inputs[2] = tau;
  return data.ddq;
}

}  // namespace velkor
