#pragma once
// Derivatives of the rows of frame (6-D) and point (3-D) constraints, one or two moving bodies, in local or
// world-aligned axes: the constraint velocity, acceleration and placement error that constraintDynamics and
// impulseDynamics use, and the constraint forces J^T lambda. Written once here, used by the derivatives of
// both the constrained and the impulse dynamics.
//
// A direction of q moves frame b by the local twist th_b (its LOCAL frame Jacobian column) and changes its
// local velocity and acceleration by dv_b, da_b; frame 2 relative to frame 1 then moves by
// xi = c1Mc2 th2 - th1 (c1Mc2 -> exp(xi) c1Mc2, in frame 1), and a world rotation R_b by R_b [th_b.angular]x.
// A direction of v has th_b = 0.

#include <vector>

#include "velkor/algorithm/contact-info.hpp"
#include "velkor/algorithm/frames-derivatives.hpp"
#include "velkor/algorithm/kinematics-derivatives.hpp"
#include "velkor/spatial/explog.hpp"

namespace velkor {
namespace internal {

/// Both frames of one constraint: placements, and local velocities and accelerations (zero for the world).
template <typename Scalar, int Options>
struct ConstraintFrames {
  typedef MotionTpl<Scalar, Options> Motion;
  typedef SE3Tpl<Scalar, Options> SE3;
  Motion v1 = Motion::Zero(), a1 = Motion::Zero(), v2 = Motion::Zero(), a2 = Motion::Zero();
  SE3 oMc1, oMc2, c1Mc2;
};

/// The change of ConstraintFrames along one direction of q or v (see the top of the file).
template <typename Scalar, int Options>
struct ConstraintFramesVariation {
  typedef MotionTpl<Scalar, Options> Motion;
  Motion th1 = Motion::Zero(), th2 = Motion::Zero(), dv1 = Motion::Zero(), da1 = Motion::Zero(),
         dv2 = Motion::Zero(), da2 = Motion::Zero();
};

/// The change of a constraint's rows (first cm.size() entries) and of the forces that its multipliers lambda
/// put on both frames (each in its own frame, at its origin) along one direction.
template <typename Scalar, int Options>
struct ConstraintRowsVariation {
  typedef Eigen::Matrix<Scalar, 6, 1> Vector6;
  Vector6 velocity = Vector6::Zero(), acceleration = Vector6::Zero(), error = Vector6::Zero();
  ForceTpl<Scalar, Options> force1 = ForceTpl<Scalar, Options>::Zero(), force2 = ForceTpl<Scalar, Options>::Zero();
};

/// The forces lambda (padded to 6) puts on frame 1 and frame 2, each in its own frame: J^T lambda equals
/// J1^T f1 + J2^T f2 with the frames' LOCAL Jacobians.
template <typename Scalar, int Options>
void constraintFrameForces(const RigidConstraintModelTpl<Scalar, Options>& cm, const ConstraintFrames<Scalar, Options>& s,
                           const Eigen::Matrix<Scalar, 6, 1>& lambda, ForceTpl<Scalar, Options>& f1,
                           ForceTpl<Scalar, Options>& f2) {
  typedef Eigen::Matrix<Scalar, 3, 1> Vector3;
  const Vector3 l = lambda.template head<3>(), t = lambda.template tail<3>();
  const auto& R1 = s.oMc1.rotation();
  f1.setZero();
  f2.setZero();
  if (cm.type == CONTACT_6D) {
    // The wrench in frame 1 (world-aligned axes turned into frame 1), then its opposite on frame 2.
    if (cm.reference_frame == LOCAL) {
      f1.linear() = l;
      f1.angular() = t;
    } else {
      f1.linear() = R1.transpose() * l;
      f1.angular() = R1.transpose() * t;
    }
    f2 = -s.c1Mc2.actInv(f1);
  } else if (cm.type == CONTACT_3D) {
    if (cm.reference_frame == LOCAL) {
      f1.linear() = l;
      f2.linear() = -(s.c1Mc2.rotation().transpose() * l);
    } else {
      f1.linear() = R1.transpose() * l;
      f2.linear() = -(s.oMc2.rotation().transpose() * l);
    }
  }
}

/// The change of the rows and of the frame forces of constraint `cm` along the direction `d` (see the top of
/// the file). The rows are those of constraintKinematics with the accelerations of `s`: velocity, the
/// acceleration (drift included) and the placement error.
template <typename Scalar, int Options>
void constraintRowsVariation(const RigidConstraintModelTpl<Scalar, Options>& cm, const ConstraintFrames<Scalar, Options>& s,
                             const Eigen::Matrix<Scalar, 6, 1>& lambda, const ConstraintFramesVariation<Scalar, Options>& d,
                             ConstraintRowsVariation<Scalar, Options>& out) {
  typedef MotionTpl<Scalar, Options> Motion;
  typedef ForceTpl<Scalar, Options> Force;
  typedef Eigen::Matrix<Scalar, 3, 1> Vector3;
  typedef Eigen::Matrix<Scalar, 3, 3> Matrix3;
  out = ConstraintRowsVariation<Scalar, Options>();
  const auto& X = s.c1Mc2;
  const Matrix3& R1 = s.oMc1.rotation();
  const Matrix3& R2 = s.oMc2.rotation();
  const Motion xi = X.act(d.th2) - d.th1;  // frame 2 relative to frame 1
  const Vector3 om1 = d.th1.angular(), om2 = d.th2.angular();
  const Vector3 l = lambda.template head<3>(), t = lambda.template tail<3>();

  if (cm.type == CONTACT_6D) {
    const Motion v2in1 = X.act(s.v2), a2in1 = X.act(s.a2);
    const Motion dv2in1 = xi.cross(v2in1) + X.act(d.dv2);
    const Motion da2in1 = xi.cross(a2in1) + X.act(d.da2);
    const Motion rel = s.v1 - v2in1, drel = d.dv1 - dv2in1;
    const Motion gam = s.a1 - a2in1 + s.v1.cross(v2in1);
    const Motion dgam = d.da1 - da2in1 + d.dv1.cross(v2in1) + s.v1.cross(dv2in1);
    // err = -log6(P), P = c1Mc2 desired^-1; exp(xi) P = P exp(P^-1 xi).
    const SE3Tpl<Scalar, Options> P = X * cm.desired_contact_placement.inverse();
    const Motion err = -log6(P);
    const Eigen::Matrix<Scalar, 6, 1> derr = -(Jlog6(P) * P.actInv(xi).toVector());
    // The forces: mu in frame 1, its opposite carried to frame 2.
    Force mu, dmu = Force::Zero();
    if (cm.reference_frame == LOCAL) {
      mu.linear() = l;
      mu.angular() = t;
      out.velocity = drel.toVector();
      out.acceleration = dgam.toVector();
      out.error = derr;
    } else {
      mu.linear() = R1.transpose() * l;
      mu.angular() = R1.transpose() * t;
      dmu.linear() = -om1.cross(mu.linear());
      dmu.angular() = -om1.cross(mu.angular());
      // R1 x turns with frame 1: d(R1 x) = R1 (om1 x x + dx); the drift adds wo x (R1 rel), wo = R1 w1.
      const Vector3 wo = R1 * s.v1.angular(), dwo = R1 * (om1.cross(s.v1.angular()) + d.dv1.angular());
      const Vector3 vl = R1 * rel.linear(), va = R1 * rel.angular();
      const Vector3 dvl = R1 * (om1.cross(rel.linear()) + drel.linear());
      const Vector3 dva = R1 * (om1.cross(rel.angular()) + drel.angular());
      out.velocity << dvl, dva;
      out.acceleration << R1 * (om1.cross(gam.linear()) + dgam.linear()) + dwo.cross(vl) + wo.cross(dvl),
          R1 * (om1.cross(gam.angular()) + dgam.angular()) + dwo.cross(va) + wo.cross(dva);
      out.error << R1 * (om1.cross(err.linear()) + derr.template head<3>()),
          R1 * (om1.cross(err.angular()) + derr.template tail<3>());
    }
    out.force1 = dmu;
    // f2 = -c1Mc2^-1 mu: c1Mc2^-1 -> c1Mc2^-1 exp(-xi).
    out.force2 = X.actInv(Force(xi.cross(mu) - dmu));
  } else if (cm.type == CONTACT_3D) {
    const Vector3 w1 = s.v1.angular(), w2 = s.v2.angular();
    const Vector3 acc1 = s.a1.linear() + w1.cross(s.v1.linear());
    const Vector3 acc2 = s.a2.linear() + w2.cross(s.v2.linear());
    const Vector3 dacc1 = d.da1.linear() + d.dv1.angular().cross(s.v1.linear()) + w1.cross(d.dv1.linear());
    const Vector3 dacc2 = d.da2.linear() + d.dv2.angular().cross(s.v2.linear()) + w2.cross(d.dv2.linear());
    if (cm.reference_frame == LOCAL) {
      const Matrix3& Rc = X.rotation();
      const Vector3 xa = xi.angular();
      const Vector3 drel = d.dv1.linear() - xa.cross(Rc * s.v2.linear()) - Rc * d.dv2.linear();
      out.velocity.template head<3>() = drel;
      out.acceleration.template head<3>() = dacc1 - xa.cross(Rc * acc2) - Rc * dacc2;
      out.error.template head<3>() = -(xi.linear() + xa.cross(X.translation()));
      out.force2.linear() = Rc.transpose() * xa.cross(l);
    } else {
      const Vector3 pd = cm.desired_contact_placement.translation();
      out.velocity.template head<3>() = R1 * (om1.cross(s.v1.linear()) + d.dv1.linear()) -
                                        R2 * (om2.cross(s.v2.linear()) + d.dv2.linear());
      out.acceleration.template head<3>() = R1 * (om1.cross(acc1) + dacc1) - R2 * (om2.cross(acc2) + dacc2);
      out.error.template head<3>() = R1 * (om1.cross(pd) + d.th1.linear()) - R2 * d.th2.linear();
      out.force1.linear() = -om1.cross(R1.transpose() * l);
      out.force2.linear() = om2.cross(R2.transpose() * l);
    }
  }
}

/// Derivatives of every constraint's rows, stacked in vector order (nc x nv each), and the part of the
/// derivative of J(q)^T lambda that forces held in the bodies miss (nv x nv), around the state (q, v, a).
template <typename Scalar, int Options>
struct ConstraintRowsDerivatives {
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic> MatrixXs;
  MatrixXs velocity_dq, acceleration_dq, acceleration_dv, error_dq;
  MatrixXs force_dq;  ///< d(J^T lambda)/dq minus the derivative with the frame forces held in the bodies
  /// Velocity row of a v direction: the constraint Jacobian.
  MatrixXs velocity_dv;
};

/// Places both frames of `cm` and reads their local velocities and accelerations from data.ov and data.oa.
template <typename Scalar, int Options, template <typename, int> class JC>
ConstraintFrames<Scalar, Options> constraintFrames(const RigidConstraintModelTpl<Scalar, Options>& cm,
                                                   const DataTpl<Scalar, Options, JC>& data) {
  ConstraintFrames<Scalar, Options> s;
  s.oMc1 = cm.joint1_id ? data.oMi[cm.joint1_id] * cm.joint1_placement : cm.joint1_placement;
  s.oMc2 = cm.joint2_id ? data.oMi[cm.joint2_id] * cm.joint2_placement : cm.joint2_placement;
  s.c1Mc2 = s.oMc1.actInv(s.oMc2);
  if (cm.joint1_id) {
    s.v1 = s.oMc1.actInv(data.ov[cm.joint1_id]);
    s.a1 = s.oMc1.actInv(data.oa[cm.joint1_id]);
  }
  if (cm.joint2_id) {
    s.v2 = s.oMc2.actInv(data.ov[cm.joint2_id]);
    s.a2 = s.oMc2.actInv(data.oa[cm.joint2_id]);
  }
  return s;
}

/// The forces of the multipliers `lambda` (stacked in vector order) on the joints, in each joint's frame, added
/// into fext (njoints entries): J^T lambda as body forces, the same rows as constraintFrameForces.
template <typename Scalar, int Options, template <typename, int> class JC, class ModelAllocator, class ForceAllocator>
void addConstraintForces(const DataTpl<Scalar, Options, JC>& data,
                         const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& cms,
                         const Eigen::Matrix<Scalar, Eigen::Dynamic, 1>& lambda,
                         std::vector<ForceTpl<Scalar, Options>, ForceAllocator>& fext) {
  Eigen::Index row = 0;
  for (const auto& cm : cms) {
    const int m = cm.size();
    Eigen::Matrix<Scalar, 6, 1> l = Eigen::Matrix<Scalar, 6, 1>::Zero();
    l.head(m) = lambda.segment(row, m);
    row += m;
    if (m == 0) continue;
    const ConstraintFrames<Scalar, Options> s = constraintFrames(cm, data);
    ForceTpl<Scalar, Options> f1, f2;
    constraintFrameForces(cm, s, l, f1, f2);
    if (cm.joint1_id) fext[cm.joint1_id] += cm.joint1_placement.act(f1);
    if (cm.joint2_id) fext[cm.joint2_id] += cm.joint2_placement.act(f2);
  }
}

/// The derivatives of the rows of all constraints around (q, v, a), with the multipliers `lambda` for the
/// force term. Runs computeForwardKinematicsDerivatives on `data`.
template <typename Scalar, int Options, template <typename, int> class JC, class ModelAllocator>
void constraintRowsDerivatives(const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
                               const Eigen::Matrix<Scalar, Eigen::Dynamic, 1>& q,
                               const Eigen::Matrix<Scalar, Eigen::Dynamic, 1>& v,
                               const Eigen::Matrix<Scalar, Eigen::Dynamic, 1>& a,
                               const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& cms,
                               const Eigen::Matrix<Scalar, Eigen::Dynamic, 1>& lambda,
                               ConstraintRowsDerivatives<Scalar, Options>& out) {
  typedef Eigen::Matrix<Scalar, 6, Eigen::Dynamic, Options> Matrix6x;
  typedef MotionTpl<Scalar, Options> Motion;
  const Eigen::Index nv = model.nv;
  Eigen::Index nc = 0;
  for (const auto& cm : cms) nc += cm.size();
  computeForwardKinematicsDerivatives(model, data, q, v, a);
  out.velocity_dq.setZero(nc, nv);
  out.velocity_dv.setZero(nc, nv);
  out.acceleration_dq.setZero(nc, nv);
  out.acceleration_dv.setZero(nc, nv);
  out.error_dq.setZero(nc, nv);
  out.force_dq.setZero(nv, nv);
  // Per frame: d v / dq, d a / dq, d a / dv and the LOCAL Jacobian (= d v / dv = d a / da).
  Matrix6x v_dq[2], a_dq[2], a_dv[2], J[2];
  for (int b = 0; b < 2; ++b) {
    v_dq[b].resize(6, nv);
    a_dq[b].resize(6, nv);
    a_dv[b].resize(6, nv);
    J[b].resize(6, nv);
  }
  ConstraintFramesVariation<Scalar, Options> dq, dv;
  ConstraintRowsVariation<Scalar, Options> rq, rv;
  Eigen::Index row = 0;
  for (const auto& cm : cms) {
    const int m = cm.size();
    if (m == 0) continue;
    const ConstraintFrames<Scalar, Options> s = constraintFrames(cm, data);
    Eigen::Matrix<Scalar, 6, 1> l = Eigen::Matrix<Scalar, 6, 1>::Zero();
    l.head(m) = lambda.segment(row, m);
    const JointIndex joints[2] = {cm.joint1_id, cm.joint2_id};
    const SE3Tpl<Scalar, Options>* placements[2] = {&cm.joint1_placement, &cm.joint2_placement};
    for (int b = 0; b < 2; ++b) {
      v_dq[b].setZero(); a_dq[b].setZero(); a_dv[b].setZero(); J[b].setZero();
      if (joints[b])
        getFrameAccelerationDerivatives(model, data, joints[b], *placements[b], LOCAL, v_dq[b], a_dq[b], a_dv[b], J[b]);
    }
    for (Eigen::Index k = 0; k < nv; ++k) {
      dq.th1 = Motion(J[0].col(k));
      dq.th2 = Motion(J[1].col(k));
      dq.dv1 = Motion(v_dq[0].col(k));
      dq.dv2 = Motion(v_dq[1].col(k));
      dq.da1 = Motion(a_dq[0].col(k));
      dq.da2 = Motion(a_dq[1].col(k));
      dv.dv1 = dq.th1;
      dv.dv2 = dq.th2;
      dv.da1 = Motion(a_dv[0].col(k));
      dv.da2 = Motion(a_dv[1].col(k));
      constraintRowsVariation(cm, s, l, dq, rq);
      constraintRowsVariation(cm, s, l, dv, rv);
      out.velocity_dq.col(k).segment(row, m) = rq.velocity.head(m);
      out.acceleration_dq.col(k).segment(row, m) = rq.acceleration.head(m);
      out.error_dq.col(k).segment(row, m) = rq.error.head(m);
      out.velocity_dv.col(k).segment(row, m) = rv.velocity.head(m);
      out.acceleration_dv.col(k).segment(row, m) = rv.acceleration.head(m);
      out.force_dq.col(k).noalias() += J[0].transpose() * rq.force1.toVector() + J[1].transpose() * rq.force2.toVector();
    }
    row += m;
  }
}

}  // namespace internal
}  // namespace velkor
