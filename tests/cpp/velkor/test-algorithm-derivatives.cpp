// Analytic derivatives against central finite differences along `integrate` (q) and along the coordinates (v,
// a, tau), over one model per joint kind (the kind at the root and again deeper) and the sample models: joint,
// point, frame and centre-of-mass kinematics in the three reference frames, gravity and static torque, RNEA and
// ABA with and without external forces, the centroidal dynamics; then the identities between them and the
// refusals of bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>

#include "tests/cpp/velkor/dynamics-test-models.hpp"
#include "velkor/algorithm/aba-derivatives.hpp"
#include "velkor/algorithm/aba.hpp"
#include "velkor/algorithm/center-of-mass.hpp"
#include "velkor/algorithm/centroidal-derivatives.hpp"
#include "velkor/algorithm/centroidal.hpp"
#include "velkor/algorithm/compute-minverse.hpp"
#include "velkor/algorithm/coriolis.hpp"
#include "velkor/algorithm/crba.hpp"
#include "velkor/algorithm/frames-derivatives.hpp"
#include "velkor/algorithm/frames.hpp"
#include "velkor/algorithm/joint-configuration.hpp"
#include "velkor/algorithm/kinematics-derivatives.hpp"
#include "velkor/algorithm/kinematics.hpp"
#include "velkor/algorithm/rnea-derivatives.hpp"
#include "velkor/algorithm/rnea.hpp"

namespace algorithm_derivatives_tests {

using namespace velkor;
using velkor::dynamics_testing::dynamicsTestModels;
using velkor::dynamics_testing::randomConfiguration;
// Eigen's allocator gives the elements the alignment that fixed-size Eigen members can require,
// which the default allocator does not promise before C++17.
typedef std::vector<Force, Eigen::aligned_allocator<Force>> ForceVector;
typedef Eigen::MatrixXd MatrixXd;
typedef Eigen::VectorXd VectorXd;
// Maps (q, v, third argument) to the quantity under test. The third argument is the acceleration,
// except in the ABA test, which passes torques there.
typedef std::function<VectorXd(const VectorXd&, const VectorXd&, const VectorXd&)> StateFunction;

const ReferenceFrame frames[] = {WORLD, LOCAL, LOCAL_WORLD_ALIGNED};
// Any value other than WORLD and LOCAL reads as LOCAL_WORLD_ALIGNED, so the name is right only for
// the three entries of `frames`.
const char* frameName(ReferenceFrame rf) { return rf == WORLD ? "WORLD" : rf == LOCAL ? "LOCAL" : "LOCAL_WORLD_ALIGNED"; }

// One point at which derivatives are taken. q can be longer than v and a, since a joint may need
// more coordinates than it has degrees of freedom; steps in q are therefore vectors of size nv.
struct State {
  VectorXd q, v, a;
};

// v and a have coefficients in [-1, 1], from Eigen's Random. q comes from the helper instead,
// since arbitrary coefficients need not form a valid configuration, a unit quaternion for example.
State randomState(const Model& model) {
  return {randomConfiguration(model), VectorXd::Random(model.nv), VectorXd::Random(model.nv)};
}

// One force per joint index, including index 0, the root that the first joints hang from. The
// algorithms refuse a vector of another length, as the bad-input test checks.
ForceVector randomForces(const Model& model) {
  ForceVector fext(model.njoints);
  for (Force& f : fext) f = Force::Random();
  return fext;
}

/// Central differences of f with respect to q (along integrate), v or a (which = 0, 1, 2).
MatrixXd finiteDifferences(const Model& model, const State& s, const StateFunction& f, int which) {
  // A compromise between two errors: truncation shrinks as h squared, about 1e-12, while
  // cancellation grows as 1/h, about 1e-16 / 1e-6 = 1e-10 for values near one. Both stay far below
  // the default tolerance of `close`.
  const double h = 1e-6;
  // Evaluated at the unperturbed state only to learn the number of rows of the result.
  const VectorXd f0 = f(s.q, s.v, s.a);
  MatrixXd res(f0.size(), model.nv);
  // One column per degree of freedom, so the result is f.size() x nv even when q has more than nv
  // coordinates.
  for (int k = 0; k < model.nv; ++k) {
    const VectorXd e = VectorXd::Unit(model.nv, k) * h;
    VectorXd fp, fm;
    // Adding e to q would fail where the sizes differ and could leave the set of valid
    // configurations. `integrate` follows the joint's own motion, which is also what the analytic
    // dq columns refer to.
    if (which == 0) {
      fp = f(integrate(model, s.q, e), s.v, s.a);
      // The negation is evaluated into a plain vector, so `integrate` gets the same argument type
      // as in the forward step.
      fm = f(integrate(model, s.q, VectorXd(-e)), s.v, s.a);
    } else if (which == 1) {
      fp = f(s.q, s.v + e, s.a);
      fm = f(s.q, s.v - e, s.a);
    } else {
      fp = f(s.q, s.v, s.a + e);
      fm = f(s.q, s.v, s.a - e);
    }
    // The symmetric difference cancels the second-order term. For f = x * x at x = 3 it gives ((3
    // + h)^2 - (3 - h)^2) / 2h = 12h / 2h = 6, the exact slope.
    res.col(k) = (fp - fm) / (2 * h);
  }
  return res;
}

/// Agreement up to finite-difference precision, relative to the size of the matrices.
::testing::AssertionResult close(const MatrixXd& analytic, const MatrixXd& numeric, double tol = 1e-5) {
  // Has to come before the subtraction, which Eigen allows only for equal shapes. A wrong shape
  // then shows up as a test failure instead of an assertion that stops the program.
  if (analytic.rows() != numeric.rows() || analytic.cols() != numeric.cols())
    return ::testing::AssertionFailure() << "shapes differ";
  const double err = (analytic - numeric).cwiseAbs().maxCoeff();
  // The floor of 1 makes the test absolute for small matrices and relative for large ones. With
  // tol = 1e-5, a largest entry of 200 allows an error of 2e-3, while a largest entry of 0.01
  // still allows 1e-5. The matrices must not be empty, since maxCoeff needs a coefficient.
  const double scale = std::max(1.0, numeric.cwiseAbs().maxCoeff());
  if (err <= tol * scale) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "max error " << err << " (scale " << scale << ")\nanalytic\n"
                                       << analytic << "\nnumeric\n"
                                       << numeric;
}

/// The joints whose motions are checked: the last one, and one halfway.
std::vector<JointIndex> checkedJoints(const Model& model) {
  std::vector<JointIndex> res{JointIndex(model.njoints - 1)};
  // With njoints = 8 this gives joints 7 and 4. With njoints = 2 the halfway index would be 1, the
  // last joint again, so small models check one joint only.
  if (model.njoints > 3) res.push_back(JointIndex(model.njoints / 2));
  return res;
}

TEST(KinematicsDerivatives, JointMotionsAgainstFiniteDifferences) {
  for (const auto& named : dynamicsTestModels()) {
    const Model& model = named.model;
    // `data` holds the analytic results and `fd` is the scratch space of the perturbed
    // evaluations. They must stay apart: the getters below read `data` after many
    // finite-difference calls have run for earlier joints and frames.
    Data data(model), fd(model);
    const State s = randomState(model);
    // Fills the workspace once per state; the getters then extract the derivatives for each joint
    // and reference frame from it, so this call has to come first.
    computeForwardKinematicsDerivatives(model, data, s.q, s.v, s.a);
    for (const JointIndex j : checkedJoints(model))
      for (const ReferenceFrame rf : frames) {
        const std::string name = named.name + ", joint " + std::to_string(j) + ", " + frameName(rf);
        // The declared return type copies the result into a vector of its own. With a deduced
        // type, an Eigen expression could outlive the temporary motion it refers to.
        const StateFunction vel = [&](const VectorXd& q, const VectorXd& v, const VectorXd& a) -> VectorXd {
          // Run again on each evaluation, because getVelocity reads the joint placements and
          // velocities that the last kinematics pass left in `fd`.
          forwardKinematics(model, fd, q, v, a);
          return getVelocity(model, fd, j, rf).toVector();
        };
        const StateFunction acc = [&](const VectorXd& q, const VectorXd& v, const VectorXd& a) -> VectorXd {
          forwardKinematics(model, fd, q, v, a);
          return getAcceleration(model, fd, j, rf).toVector();
        };
        Data::Matrix6x v_dq(6, model.nv), v_dv(6, model.nv), a_dq(6, model.nv), a_dv(6, model.nv),
            a_da(6, model.nv), v_dq2(6, model.nv);
        getJointVelocityDerivatives(model, data, j, rf, v_dq, v_dv);
        getJointAccelerationDerivatives(model, data, j, rf, v_dq2, a_dq, a_dv, a_da);
        // The comparison spans all nv columns, so it also covers the joints that do not move joint
        // j, whose differences are zero.
        EXPECT_TRUE(close(v_dq, finiteDifferences(model, s, vel, 0))) << name << ": dv/dq";
        EXPECT_TRUE(close(v_dv, finiteDifferences(model, s, vel, 1))) << name << ": dv/dv";
        // The acceleration getter returns the velocity derivative as well. Both are analytic, so
        // they are compared at isApprox's tight default precision rather than at that of finite
        // differences.
        EXPECT_TRUE(v_dq2.isApprox(v_dq)) << name;
        EXPECT_TRUE(close(a_dq, finiteDifferences(model, s, acc, 0))) << name << ": da/dq";
        EXPECT_TRUE(close(a_dv, finiteDifferences(model, s, acc, 1))) << name << ": da/dv";
        EXPECT_TRUE(close(a_da, finiteDifferences(model, s, acc, 2))) << name << ": da/da";
      }
  }
}

TEST(KinematicsDerivatives, PointsAndFramesAgainstFiniteDifferences) {
  for (const auto& named : dynamicsTestModels()) {
    const Model& model = named.model;
    Data data(model), fd(model);
    const State s = randomState(model);
    computeForwardKinematicsDerivatives(model, data, s.q, s.v, s.a);
    const JointIndex j = JointIndex(model.njoints - 1);
    // A random offset and rotation from the joint, so that the terms from the lever arm and from
    // the change of axes do not vanish.
    const SE3 placement = SE3::Random();
    for (const ReferenceFrame rf : frames) {
      const std::string name = named.name + ", " + frameName(rf);
      // A point's velocity has world coordinates: WORLD reads as LOCAL_WORLD_ALIGNED.
      const ReferenceFrame prf = rf == WORLD ? LOCAL_WORLD_ALIGNED : rf;
      const StateFunction pointVel = [&](const VectorXd& q, const VectorXd& v, const VectorXd& a) -> VectorXd {
        forwardKinematics(model, fd, q, v, a);
        return getFrameVelocity(model, fd, j, placement, prf).linear();
      };
      // The classical acceleration is the time derivative of the point's velocity. It differs from
      // the linear part of the spatial acceleration by the cross product of angular and linear
      // velocity, so getFrameAcceleration would be the wrong reference here.
      const StateFunction pointAcc = [&](const VectorXd& q, const VectorXd& v, const VectorXd& a) -> VectorXd {
        forwardKinematics(model, fd, q, v, a);
        return getFrameClassicalAcceleration(model, fd, j, placement, prf).linear();
      };
      Data::Matrix3x p_dq(3, model.nv), p_dv(3, model.nv), c_vq(3, model.nv), c_dq(3, model.nv),
          c_dv(3, model.nv), c_da(3, model.nv);
      // Receives rf, not prf: in the WORLD pass the getter itself must treat the frame as
      // LOCAL_WORLD_ALIGNED to match the reference values.
      getPointVelocityDerivatives(model, data, j, placement, rf, p_dq, p_dv);
      getPointClassicAccelerationDerivatives(model, data, j, placement, rf, c_vq, c_dq, c_dv, c_da);
      EXPECT_TRUE(close(p_dq, finiteDifferences(model, s, pointVel, 0))) << name << ": point dv/dq";
      EXPECT_TRUE(close(p_dv, finiteDifferences(model, s, pointVel, 1))) << name << ": point dv/dv";
      EXPECT_TRUE(c_vq.isApprox(p_dq)) << name;
      EXPECT_TRUE(close(c_dq, finiteDifferences(model, s, pointAcc, 0))) << name << ": point da/dq";
      EXPECT_TRUE(close(c_dv, finiteDifferences(model, s, pointAcc, 1))) << name << ": point da/dv";
      EXPECT_TRUE(close(c_da, finiteDifferences(model, s, pointAcc, 2))) << name << ": point da/da";

      // The last frame of the model, by index, and the same frame given by its joint and placement.
      const FrameIndex f = FrameIndex(model.nframes - 1);
      const Frame& frame = model.frames[f];
      const StateFunction frameAcc = [&](const VectorXd& q, const VectorXd& v, const VectorXd& a) -> VectorXd {
        forwardKinematics(model, fd, q, v, a);
        return getFrameAcceleration(model, fd, f, rf).toVector();
      };
      const StateFunction frameVel = [&](const VectorXd& q, const VectorXd& v, const VectorXd& a) -> VectorXd {
        forwardKinematics(model, fd, q, v, a);
        return getFrameVelocity(model, fd, f, rf).toVector();
      };
      Data::Matrix6x v_dq(6, model.nv), v_dv(6, model.nv), a_vq(6, model.nv), a_dq(6, model.nv),
          a_dv(6, model.nv), a_da(6, model.nv);
      getFrameVelocityDerivatives(model, data, f, rf, v_dq, v_dv);
      EXPECT_TRUE(close(v_dq, finiteDifferences(model, s, frameVel, 0))) << name << ": frame dv/dq";
      EXPECT_TRUE(close(v_dv, finiteDifferences(model, s, frameVel, 1))) << name << ": frame dv/dv";
      // This call names the frame by its parent joint and placement, the velocity call above by
      // its index. Comparing a_vq with v_dq therefore also checks that the two ways of naming a
      // frame agree.
      getFrameAccelerationDerivatives(model, data, frame.parentJoint, frame.placement, rf, a_vq, a_dq, a_dv, a_da);
      EXPECT_TRUE(a_vq.isApprox(v_dq)) << name;
      EXPECT_TRUE(close(a_dq, finiteDifferences(model, s, frameAcc, 0))) << name << ": frame da/dq";
      EXPECT_TRUE(close(a_dv, finiteDifferences(model, s, frameAcc, 1))) << name << ": frame da/dv";
      EXPECT_TRUE(close(a_da, finiteDifferences(model, s, frameAcc, 2))) << name << ": frame da/da";
    }
  }
}

TEST(KinematicsDerivatives, CenterOfMassVelocityAgainstFiniteDifferences) {
  for (const auto& named : dynamicsTestModels()) {
    const Model& model = named.model;
    Data data(model), fd(model);
    const State s = randomState(model);
    const StateFunction vcom = [&](const VectorXd& q, const VectorXd& v, const VectorXd&) -> VectorXd {
      // Given q and v, centerOfMass leaves the velocity of the whole model's centre of mass in
      // entry 0 of vcom. Returning it as a VectorXd copies it before the next evaluation
      // overwrites `fd`.
      centerOfMass(model, fd, q, v);
      return fd.vcom[0];
    };
    // The getter takes neither q nor v: it works from what this call leaves in `data`.
    centerOfMass(model, data, s.q, s.v);
    Data::Matrix3x C(3, model.nv);
    getCenterOfMassVelocityDerivatives(model, data, C);
    EXPECT_TRUE(close(C, finiteDifferences(model, s, vcom, 0))) << named.name;
    // Checked after the getter has run, so it also shows that the centre-of-mass velocity in the
    // workspace is still the one at s.
    EXPECT_TRUE(data.vcom[0].isApprox(vcom(s.q, s.v, s.a))) << named.name;
  }
}

TEST(RneaDerivatives, AgainstFiniteDifferencesWithAndWithoutExternalForces) {
  for (const auto& named : dynamicsTestModels()) {
    const Model& model = named.model;
    Data data(model), fd(model);
    const State s = randomState(model);
    const ForceVector fext = randomForces(model);
    for (const bool withForces : {false, true}) {
      const std::string name = named.name + (withForces ? " with fext" : "");
      const StateFunction tau = [&](const VectorXd& q, const VectorXd& v, const VectorXd& a) -> VectorXd {
        // The forces stay constant while q, v and a are perturbed, so the differences match
        // derivatives taken at fixed fext.
        return withForces ? rnea(model, fd, q, v, a, fext) : rnea(model, fd, q, v, a);
      };
      if (withForces)
        computeRNEADerivatives(model, data, s.q, s.v, s.a, fext, data.dtau_dq, data.dtau_dv, data.M);
      else
        computeRNEADerivatives(model, data, s.q, s.v, s.a, data.dtau_dq, data.dtau_dv, data.M);
      EXPECT_TRUE(close(data.dtau_dq, finiteDifferences(model, s, tau, 0))) << name << ": dtau/dq";
      EXPECT_TRUE(close(data.dtau_dv, finiteDifferences(model, s, tau, 1))) << name << ": dtau/dv";
      // The derivative pass also has to leave the torque itself in data.tau, equal to what a plain
      // rnea call returns.
      EXPECT_TRUE(data.tau.isApprox(tau(s.q, s.v, s.a))) << name;
      crba(model, fd, s.q);
      // Only the upper triangle of fd.M is read; the self-adjoint view supplies the lower one by
      // symmetry. data.M is compared as a full matrix, so both of its triangles have to be filled.
      const MatrixXd M = fd.M.selfadjointView<Eigen::Upper>();
      // Torque is linear in the acceleration with the mass matrix as its factor, so dtau/da can be
      // checked against crba at 1e-12 with no finite differences.
      EXPECT_TRUE(data.M.isApprox(M, 1e-12)) << name << ": dtau/da = M";
    }
    // The Coriolis matrix rebuilt from the state the derivatives leave.
    computeRNEADerivatives(model, data, s.q, s.v, s.a, data.dtau_dq, data.dtau_dv, data.M);
    // Takes no state: it depends on the derivative call just above having left the matching
    // quantities in `data`.
    const MatrixXd C = getCoriolisMatrix(model, data);
    EXPECT_TRUE(close(C, computeCoriolisMatrix(model, fd, s.q, s.v), 1e-10)) << named.name << ": Coriolis";
  }
}

TEST(RneaDerivatives, GravityAndStaticTorqueAgainstFiniteDifferences) {
  for (const auto& named : dynamicsTestModels()) {
    const Model& model = named.model;
    Data data(model), fd(model);
    const State s = randomState(model);
    const ForceVector fext = randomForces(model);
    const StateFunction gravity = [&](const VectorXd& q, const VectorXd&, const VectorXd&) -> VectorXd {
      return computeGeneralizedGravity(model, fd, q);
    };
    const StateFunction statics = [&](const VectorXd& q, const VectorXd&, const VectorXd&) -> VectorXd {
      return computeStaticTorque(model, fd, q, fext);
    };
    // Filled with a nonzero constant to show that results are assigned, not added: a leftover 7
    // would fail the comparison. The second call reuses G, which then holds the gravity
    // derivatives, and so checks the same thing.
    MatrixXd G = MatrixXd::Constant(model.nv, model.nv, 7.0);
    computeGeneralizedGravityDerivatives(model, data, s.q, G);
    EXPECT_TRUE(close(G, finiteDifferences(model, s, gravity, 0))) << named.name << ": dg/dq";
    computeStaticTorqueDerivatives(model, data, s.q, fext, G);
    EXPECT_TRUE(close(G, finiteDifferences(model, s, statics, 0))) << named.name << ": dstatic/dq";
  }
}

TEST(AbaDerivatives, AgainstFiniteDifferencesAndMinusMinvTimesRnea) {
  for (const auto& named : dynamicsTestModels()) {
    const Model& model = named.model;
    // `data` takes the ABA derivatives, `fd` the perturbed evaluations and `rd` the RNEA
    // derivatives used for the identity check.
    Data data(model), fd(model), rd(model);
    const State s = randomState(model);
    const VectorXd tau = VectorXd::Random(model.nv);
    const ForceVector fext = randomForces(model);
    for (const bool withForces : {false, true}) {
      const std::string name = named.name + (withForces ? " with fext" : "");
      // The state function's third argument stands for tau.
      const StateFunction ddq = [&](const VectorXd& q, const VectorXd& v, const VectorXd& t) -> VectorXd {
        return withForces ? abaLocalConventionWithExternalForces(model, fd, q, v, t, fext)
                          : abaLocalConvention(model, fd, q, v, t);
      };
      // Puts tau in the acceleration slot, so which = 2 in finiteDifferences perturbs the torque.
      const State st{s.q, s.v, tau};
      if (withForces)
        computeABADerivatives(model, data, s.q, s.v, tau, fext);
      else
        computeABADerivatives(model, data, s.q, s.v, tau);
      EXPECT_TRUE(close(data.ddq_dq, finiteDifferences(model, st, ddq, 0))) << name << ": dddq/dq";
      EXPECT_TRUE(close(data.ddq_dv, finiteDifferences(model, st, ddq, 1))) << name << ": dddq/dv";
      // Forward dynamics is ddq = Minv * (tau - bias) with a bias that does not depend on tau, so
      // the derivative with respect to tau is Minv itself.
      EXPECT_TRUE(close(data.Minv, finiteDifferences(model, st, ddq, 2))) << name << ": dddq/dtau";
      // -Minv times the RNEA derivatives at the accelerations of forward dynamics.
      const VectorXd a = ddq(s.q, s.v, tau);
      if (withForces)
        computeRNEADerivatives(model, rd, s.q, s.v, a, fext, rd.dtau_dq, rd.dtau_dv, rd.M);
      else
        computeRNEADerivatives(model, rd, s.q, s.v, a, rd.dtau_dq, rd.dtau_dv, rd.M);
      // A general inverse reads both triangles of rd.M, so it relies on computeRNEADerivatives
      // filling the whole matrix.
      const MatrixXd Minv = rd.M.inverse();
      EXPECT_TRUE(close(data.ddq_dq, -Minv * rd.dtau_dq, 1e-9)) << name;
      EXPECT_TRUE(close(data.ddq_dv, -Minv * rd.dtau_dv, 1e-9)) << name;
      EXPECT_TRUE(close(data.Minv, Minv, 1e-9)) << name;
      // From the state a previous aba left.
      Data after(model);
      // `after` is a new workspace, so these overloads, which take no q, v or tau, can draw only
      // on what the aba call stored. The external forces are the exception and are passed again.
      // The aba variant is the world-convention one, while the finite differences use the local
      // one.
      if (withForces) {
        abaWorldConventionWithExternalForces(model, after, s.q, s.v, tau, fext);
        computeABADerivatives(model, after, fext);
      } else {
        abaWorldConvention(model, after, s.q, s.v, tau);
        computeABADerivatives(model, after);
      }
      EXPECT_TRUE(close(after.ddq_dq, data.ddq_dq, 1e-10)) << name << ": after aba";
      EXPECT_TRUE(close(after.ddq_dv, data.ddq_dv, 1e-10)) << name << ": after aba";
    }
  }
}

TEST(CentroidalDerivatives, AgainstFiniteDifferencesAndRetrievedFromRnea) {
  for (const auto& named : dynamicsTestModels()) {
    const Model& model = named.model;
    Data data(model), fd(model), rd(model);
    const State s = randomState(model);
    // The momentum does not depend on the acceleration, so the third argument is ignored.
    const StateFunction h = [&](const VectorXd& q, const VectorXd& v, const VectorXd&) -> VectorXd {
      return computeCentroidalMomentum(model, fd, q, v).toVector();
    };
    const StateFunction hdot = [&](const VectorXd& q, const VectorXd& v, const VectorXd& a) -> VectorXd {
      return computeCentroidalMomentumTimeVariation(model, fd, q, v, a).toVector();
    };
    Data::Matrix6x dh_dq(6, model.nv), dhdot_dq(6, model.nv), dhdot_dv(6, model.nv), dhdot_da(6, model.nv);
    computeCentroidalDynamicsDerivatives(model, data, s.q, s.v, s.a, dh_dq, dhdot_dq, dhdot_dv, dhdot_da);
    EXPECT_TRUE(close(dh_dq, finiteDifferences(model, s, h, 0))) << named.name << ": dh/dq";
    EXPECT_TRUE(close(dhdot_dq, finiteDifferences(model, s, hdot, 0))) << named.name << ": dhdot/dq";
    EXPECT_TRUE(close(dhdot_dv, finiteDifferences(model, s, hdot, 1))) << named.name << ": dhdot/dv";
    EXPECT_TRUE(close(dhdot_da, finiteDifferences(model, s, hdot, 2))) << named.name << ": dhdot/da";
    // With h = Ag * v, the time variation is Ag * a plus terms without a, so its derivative with
    // respect to a is the centroidal map Ag.
    EXPECT_TRUE(dhdot_da.isApprox(data.Ag));
    EXPECT_TRUE(data.hg.toVector().isApprox(h(s.q, s.v, s.a))) << named.name;

    // Retrieved from the RNEA derivatives, twice: the second call gives the same results.
    computeRNEADerivatives(model, rd, s.q, s.v, s.a, rd.dtau_dq, rd.dtau_dv, rd.M);
    for (int call = 0; call < 2; ++call) {
      // New matrices for each call, so the second pass cannot succeed on values left by the first.
      Data::Matrix6x r1(6, model.nv), r2(6, model.nv), r3(6, model.nv), r4(6, model.nv);
      getCentroidalDynamicsDerivatives(model, rd, r1, r2, r3, r4);
      const std::string name = named.name + ", call " + std::to_string(call + 1);
      EXPECT_TRUE(close(r1, dh_dq, 1e-10)) << name;
      EXPECT_TRUE(close(r2, dhdot_dq, 1e-10)) << name;
      EXPECT_TRUE(close(r3, dhdot_dv, 1e-10)) << name;
      EXPECT_TRUE(close(r4, dhdot_da, 1e-10)) << name;
      EXPECT_TRUE(rd.hg.toVector().isApprox(data.hg.toVector())) << name;
      // Entry 0 belongs to the fixed root of the tree, so its velocity has to read zero after each
      // retrieval.
      EXPECT_TRUE(rd.v[0].toVector().isZero()) << name;
    }
  }
}

TEST(Derivatives, RepeatedCallsGiveTheSameResults) {
  // A call after another state must not depend on it: the same results as on a fresh workspace.
  Model model;
  buildModels::humanoidRandom(model);
  const State s1 = randomState(model), s2 = randomState(model);
  const VectorXd tau = VectorXd::Random(model.nv);
  Data fresh(model), used(model);
  // Fills `used` with the results of another state first, so that any value the later calls fail
  // to reset would show.
  computeRNEADerivatives(model, used, s2.q, s2.v, s2.a, used.dtau_dq, used.dtau_dv, used.M);
  computeABADerivatives(model, used, s2.q, s2.v, tau);
  computeRNEADerivatives(model, fresh, s1.q, s1.v, s1.a, fresh.dtau_dq, fresh.dtau_dv, fresh.M);
  computeRNEADerivatives(model, used, s1.q, s1.v, s1.a, used.dtau_dq, used.dtau_dv, used.M);
  // Exact equality, not a tolerance: the same operations on the same input give the same bits, so
  // even a rounding-sized trace of the earlier state fails.
  EXPECT_EQ(fresh.dtau_dq, used.dtau_dq);
  EXPECT_EQ(fresh.dtau_dv, used.dtau_dv);
  EXPECT_EQ(fresh.M, used.M);
  // By now both workspaces have run the RNEA derivatives at s1; only `used` has also seen s2,
  // which keeps the comparison about the older state.
  computeABADerivatives(model, fresh, s1.q, s1.v, tau);
  computeABADerivatives(model, used, s1.q, s1.v, tau);
  EXPECT_EQ(fresh.ddq_dq, used.ddq_dq);
  EXPECT_EQ(fresh.ddq_dv, used.ddq_dv);
  EXPECT_EQ(fresh.Minv, used.Minv);
}

TEST(Derivatives, BadInputIsRefusedBeforeAnythingIsWritten) {
  Model model;
  buildModels::manipulator(model);
  Data data(model);
  const State s = randomState(model);
  // One entry too few: the smallest size error, and one that would lead to a read just past the
  // end if it went unnoticed.
  const VectorXd shortV = VectorXd::Zero(model.nv - 1);
  Data::Matrix6x D(6, model.nv), Dshort(6, model.nv - 1);
  Data::Matrix3x P(3, model.nv);
  ForceVector shortForces(model.njoints - 1);
  // Gives the workspace real results before the snapshot, so that a refused call that had already
  // overwritten some of them would be noticed.
  computeRNEADerivatives(model, data, s.q, s.v, s.a, data.dtau_dq, data.dtau_dv, data.M);
  const Data before = data;
  EXPECT_THROW(computeRNEADerivatives(model, data, s.q, shortV, s.a, data.dtau_dq, data.dtau_dv, data.M),
               std::invalid_argument);
  EXPECT_THROW(computeRNEADerivatives(model, data, s.q, s.v, s.a, shortForces, data.dtau_dq, data.dtau_dv, data.M),
               std::invalid_argument);
  EXPECT_THROW(computeABADerivatives(model, data, s.q, s.v, s.a, shortForces), std::invalid_argument);
  EXPECT_THROW(computeForwardKinematicsDerivatives(model, data, s.q, s.v, shortV), std::invalid_argument);
  // njoints is the first index past the end, the boundary case of the range check. A bad index
  // raises out_of_range, whereas a bad size raises invalid_argument.
  EXPECT_THROW(getJointVelocityDerivatives(model, data, JointIndex(model.njoints), WORLD, D, D), std::out_of_range);
  EXPECT_THROW(getJointVelocityDerivatives(model, data, 1, WORLD, D, Dshort), std::invalid_argument);
  EXPECT_THROW(getJointVelocityDerivatives(model, data, 1, ReferenceFrame(7), D, D), std::invalid_argument);
  EXPECT_THROW(getPointVelocityDerivatives(model, data, JointIndex(99), SE3::Identity(), LOCAL, P, P),
               std::out_of_range);
  EXPECT_THROW(getFrameVelocityDerivatives(model, data, FrameIndex(model.nframes), LOCAL, D, D), std::out_of_range);
  // The short matrix stands in the last output here and in the first one in the next call, so the
  // size check is tried at both ends of the argument list.
  EXPECT_THROW(getCentroidalDynamicsDerivatives(model, data, D, D, D, Dshort), std::invalid_argument);
  EXPECT_THROW(getCentroidalDynamicsDerivatives(model, data, Dshort, D, D, D), std::invalid_argument);
  // One comparison after all the refusals above: a single changed value in the workspace, from any
  // of them, makes it fail.
  EXPECT_TRUE(data == before);

  // A workspace of another model, and models with mimic joints.
  Model other;
  buildModels::humanoid(other);
  Data otherData(other);
  // The outputs are those of `data` and have the right sizes, so the refusal can only be due to
  // the workspace.
  EXPECT_THROW(computeRNEADerivatives(model, otherData, s.q, s.v, s.a, data.dtau_dq, data.dtau_dv, data.M),
               std::invalid_argument);
  Model mimic;
  buildModels::manipulator(mimic, true);
  Data mimicData(mimic);
  // State and workspace are built from the mimic model itself, so their sizes fit and the refusals
  // below come from the mimic joints.
  const State sm = randomState(mimic);
  EXPECT_THROW(computeRNEADerivatives(mimic, mimicData, sm.q, sm.v, sm.a, mimicData.dtau_dq, mimicData.dtau_dv,
                                      mimicData.M),
               std::invalid_argument);
  EXPECT_THROW(computeForwardKinematicsDerivatives(mimic, mimicData, sm.q, sm.v, sm.a), std::invalid_argument);
}

TEST(Derivatives, ModelWithoutMassGivesFiniteZeroCentroidalDerivatives) {
  Model model;
  // Parent 0 is the root; the first joint gets index 1, which is the parent of the second. No
  // inertia is ever added, so the total mass is zero. Two revolute joints give nv = 2, hence the 6
  // x 2 outputs.
  model.addJoint(0, JointModelRX(), SE3::Random(), "a");
  model.addJoint(1, JointModelRY(), SE3::Random(), "b");
  Data data(model);
  const State s = randomState(model);
  Data::Matrix6x r1(6, 2), r2(6, 2), r3(6, 2), r4(6, 2);
  computeCentroidalDynamicsDerivatives(model, data, s.q, s.v, s.a, r1, r2, r3, r4);
  // Dividing by the total mass to find the centre of mass would give 0 / 0. A NaN entry fails
  // isZero, so this checks for finite values as well as for zeros.
  for (const auto* r : {&r1, &r2, &r3, &r4}) EXPECT_TRUE(r->isZero()) << *r;
}

TEST(Derivatives, ProductRowListsCoverEachRowsSupportAndSubtree) {
  // Two long chains, the second branching off the first: more than 32 column blocks, so that the bit sets of
  // the blocks span several words.
  Model model;
  JointIndex parent = 0, branch = 0;
  for (int i = 0; i < 140; ++i) {
    parent = model.addJoint(parent, JointModelRY(), SE3::Random(), "a" + std::to_string(i));
    // The tenth joint of the first chain becomes the branching point. Chain a takes rows 0 to 139
    // and chain b rows 140 to 263, 264 in all.
    if (i == 9) branch = parent;
  }
  parent = branch;
  for (int i = 0; i < 124; ++i) parent = model.addJoint(parent, JointModelRX(), SE3::Random(), "b" + std::to_string(i));
  Data data(model);
  internal::rowsByColumnBlock(model, data);
  // The block count rounds up: 10 columns in blocks of 4 would give (10 + 3) / 4 = 3, the last
  // block holding two columns.
  const int w = internal::kProductBlock, n = model.nv, blocks = (n + w - 1) / w;
  // The columns each row may have an entry in: its support and its subtree.
  std::vector<std::vector<bool>> entries(std::size_t(n), std::vector<bool>(std::size_t(n), false));
  for (int k = 0; k < n; ++k) {
    // Row 9, the branching joint, has support 0 to 9 and subtree 9 to 263, so it covers every
    // column. Row 140, the first of chain b, has columns 0 to 9 and 140 to 263, with a gap where
    // the rest of chain a lies.
    for (const int c : data.supports_fromRow[std::size_t(k)]) entries[k][c] = true;
    for (int c = k; c < k + data.nvSubtree_fromRow[std::size_t(k)]; ++c) entries[k][c] = true;
  }
  for (int b = 0; b < blocks; ++b) {
    std::vector<int> expected;
    // Rows are collected in ascending order and the lists are compared element by element, so the
    // function under test has to list them in that order too. The end of the last block is clipped
    // to n.
    for (int k = 0; k < n; ++k)
      if (std::any_of(entries[k].begin() + w * b, entries[k].begin() + std::min(w * b + w, n),
                      [](bool e) { return e; }))
        expected.push_back(k);
    // workIntList_0 gives each block a stretch of n slots, enough for every row; workIntList_1[b]
    // says how many of them are in use. Slots past that count are not compared.
    const std::vector<int> listed(data.workIntList_0.begin() + std::ptrdiff_t(b) * n,
                                  data.workIntList_0.begin() + std::ptrdiff_t(b) * n + data.workIntList_1[b]);
    EXPECT_EQ(listed, expected) << "block " << b;
  }
}

TEST(Derivatives, MirroredTriangleMatchesTheTransposeAtEverySize) {
  // Sizes around the 4 x 4 tiles and the strips of eight columns, in the baseline copy and in the one the
  // processor runs.
  for (const int n : {1, 2, 3, 4, 5, 7, 8, 9, 13, 16, 17, 34, 67}) {
    const MatrixXd A = MatrixXd::Random(n, n);
    MatrixXd expected = A;
    // Keeps the diagonal and upper triangle of A and reflects them below. [[1, 2], [3, 4]] becomes
    // [[1, 2], [2, 4]]. Reading from A while writing to `expected` avoids aliasing.
    expected.triangularView<Eigen::StrictlyLower>() = A.transpose();
    // The call reads and writes storage: column-major here, so its "lower" side is the upper triangle.
    MatrixXd scalar = A.transpose(), picked = A.transpose(), copied = A.transpose(), copy = MatrixXd::Zero(n, n);
    // Storing A.transpose() by columns lays out A by rows. For [[1, 2], [3, 4]] the storage is 1,
    // 2, 3, 4, and mirroring has to turn it into 1, 2, 2, 4.
    internal::mirrorIntoLowerScalar(scalar.data(), n);
    internal::mirrorIntoLower(picked.data(), n);
    internal::mirrorIntoLowerAndCopy(copied.data(), copy.data(), n);
    // Values are only moved, never computed with, so exact equality is required of each variant.
    EXPECT_EQ(MatrixXd(scalar.transpose()), expected) << n;
    EXPECT_EQ(MatrixXd(picked.transpose()), expected) << n;
    EXPECT_EQ(MatrixXd(copied.transpose()), expected) << n;
    // `copy` started as zeros, so equality shows that the whole matrix was written to it, diagonal
    // included, and not just the mirrored triangle.
    EXPECT_EQ(copy, copied) << n;
    // crba's direction: the upper triangle of a column-major matrix onto its lower one, alone and copied in
    // the same pass.
    MatrixXd upper = A, upperCopied = A, upperCopy = MatrixXd::Zero(n, n);
    internal::mirrorUpperIntoLower(upper);
    // The second argument is raw storage for n * n values, which the call fills but does not size;
    // upperCopy is therefore allocated beforehand.
    internal::mirrorUpperIntoLower(upperCopied, upperCopy.data());
    EXPECT_EQ(upper, expected) << n;
    EXPECT_EQ(upperCopied, expected) << n;
    EXPECT_EQ(upperCopy, expected) << n;
  }
}

}  // namespace algorithm_derivatives_tests
