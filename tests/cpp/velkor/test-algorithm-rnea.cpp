// Inverse dynamics: a pendulum against its analytic torque, and over every kind and sample model the
// identities that tie rnea, nonLinearEffects, computeGeneralizedGravity, the static torque, external forces
// and the Coriolis matrix together; gravity against the gradient of the potential energy; mimic joints against
// the same model with the mimic joint written out as an independent joint.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "tests/cpp/velkor/algorithm-test-models.hpp"
#include "tests/cpp/velkor/dynamics-test-models.hpp"
#include "velkor/algorithm/coriolis.hpp"
#include "velkor/algorithm/crba.hpp"
#include "velkor/algorithm/jacobian.hpp"
#include "velkor/algorithm/kinematics.hpp"
#include "velkor/algorithm/rnea.hpp"

namespace algorithm_rnea_tests {

using namespace velkor;
using velkor::dynamics_testing::randomConfiguration;
using velkor::dynamics_testing::dynamicsTestModels;
using velkor::dynamics_testing::mimicTestPairs;
typedef std::vector<Force, Eigen::aligned_allocator<Force>> ForceVector;

ForceVector randomForces(const Model& model) {
  ForceVector fext(model.njoints);
  for (Force& f : fext) f = Force::Random();
  return fext;
}

/// -sum_i m_i g . c_i with c_i the world centre of mass of body i.
double potentialEnergy(const Model& model, Data& data, const Eigen::VectorXd& q) {
  forwardKinematics(model, data, q);
  double e = 0;
  for (JointIndex i = 1; i < JointIndex(model.njoints); ++i)
    e -= model.inertias[i].mass() * model.gravity.linear().dot(data.oMi[i].act(model.inertias[i].lever()));
  return e;
}

Eigen::MatrixXd symmetricInertia(const Model& model, Data& data, const Eigen::VectorXd& q) {
  crba(model, data, q);
  return data.M.selfadjointView<Eigen::Upper>();
}

TEST(RneaPendulum, AnalyticTorque) {
  // A revolute joint about y carrying a body of mass m at distance l along x: tau = J a - m g l cos q.
  const double m = 2.0, l = 0.7, g = 9.81, Iyy = 0.05;
  Model model;
  model.gravity = Motion(Eigen::Vector3d(0, 0, -g), Eigen::Vector3d::Zero());
  const JointIndex j = model.addJoint(0, JointModelRY(), SE3::Identity(), "pendulum");
  model.appendBodyToJoint(j, Inertia(m, Eigen::Vector3d(l, 0, 0), Eigen::Matrix3d(Eigen::Vector3d(0.1, Iyy, 0.1).asDiagonal())));
  Data data(model);
  const double J = Iyy + m * l * l;
  const struct { double q, v, a; } cases[] = {{0.0, 0.0, 0.0}, {0.3, 0.0, 0.0}, {-1.2, 2.0, 0.0}, {2.5, -1.0, 3.0}, {1.5707963, 0.4, -2.0}};
  for (const auto& c : cases) {
    const Eigen::VectorXd q = Eigen::VectorXd::Constant(1, c.q), v = Eigen::VectorXd::Constant(1, c.v),
                          a = Eigen::VectorXd::Constant(1, c.a);
    const double expected = J * c.a - m * g * l * std::cos(c.q);
    EXPECT_NEAR(rnea(model, data, q, v, a)[0], expected, 1e-12) << "q=" << c.q << " v=" << c.v << " a=" << c.a;
    EXPECT_NEAR(computeGeneralizedGravity(model, data, q)[0], -m * g * l * std::cos(c.q), 1e-12) << "q=" << c.q;
    EXPECT_NEAR(nonLinearEffects(model, data, q, v)[0], -m * g * l * std::cos(c.q), 1e-12) << "q=" << c.q;
  }
}

TEST(RneaIdentities, EveryKindAndSampleModel) {
  std::srand(11);
  for (const auto& named : dynamicsTestModels()) {
    const Model& model = named.model;
    Data data(model);
    const Eigen::VectorXd q = randomConfiguration(model);
    const Eigen::VectorXd v = Eigen::VectorXd::Random(model.nv), a1 = Eigen::VectorXd::Random(model.nv),
                          a2 = Eigen::VectorXd::Random(model.nv), zero = Eigen::VectorXd::Zero(model.nv);
    const double tol = 1e-9 * (1.0 + model.nv);

    const Eigen::VectorXd g = computeGeneralizedGravity(model, data, q);
    EXPECT_TRUE(rnea(model, data, q, zero, zero).isApprox(g, tol)) << named.name << ": rnea(q, 0, 0) != g(q)";
    const Eigen::VectorXd nle = nonLinearEffects(model, data, q, v);
    EXPECT_TRUE(rnea(model, data, q, v, zero).isApprox(nle, tol)) << named.name << ": rnea(q, v, 0) != nle(q, v)";
    const Eigen::VectorXd Ma1 = rnea(model, data, q, v, a1) - nle, Ma2 = rnea(model, data, q, v, a2) - nle;
    const Eigen::VectorXd Ma12 = rnea(model, data, q, v, Eigen::VectorXd(a1 + a2)) - nle;
    EXPECT_LE((Ma12 - Ma1 - Ma2).norm(), tol * (1.0 + Ma12.norm())) << named.name << ": not affine in a";
    // Power: the work of the inertial torques on a is positive (M is positive definite).
    EXPECT_GT(a1.dot(Ma1), 0.0) << named.name;

    // Each body carried by an external force equal to the force it needs: the joints transmit nothing.
    const Eigen::VectorXd tau = rnea(model, data, q, v, a1);
    ForceVector fext(data.f.begin(), data.f.end());
    for (JointIndex i = JointIndex(model.njoints) - 1; i > 0; --i)
      fext[model.parents[i]] -= data.liMi[i].act(data.f[i]);
    EXPECT_LE(rnea(model, data, q, v, a1, fext).norm(), tol * (1.0 + tau.norm())) << named.name << ": fext";
    // Views of the vectors give the same result as the vectors themselves.
    const Eigen::Ref<const Eigen::VectorXd> qr(q), vr(v), ar(a1);
    EXPECT_TRUE(rnea(model, data, qr, vr, ar).isApprox(tau, tol)) << named.name << ": through views";
  }
}

TEST(RneaGravity, GradientOfPotentialEnergy) {
  std::srand(5);
  for (const auto& named : dynamicsTestModels()) {
    const Model& model = named.model;
    Data data(model);
    const Eigen::VectorXd q = randomConfiguration(model);
    const Eigen::VectorXd g = computeGeneralizedGravity(model, data, q);
    const double eps = 1e-6;
    Eigen::VectorXd fd(model.nv);
    for (int k = 0; k < model.nv; ++k) {
      const Eigen::VectorXd dk = eps * Eigen::VectorXd::Unit(model.nv, k);
      fd[k] = (potentialEnergy(model, data, velkor::testing::integrate(model, q, dk)) -
               potentialEnergy(model, data, velkor::testing::integrate(model, q, -dk))) / (2 * eps);
    }
    EXPECT_LE((g - fd).norm(), 1e-6 * (1.0 + g.norm())) << named.name << "\n" << g.transpose() << "\n" << fd.transpose();
  }
}

TEST(RneaStaticTorque, VirtualWorkOfExternalForces) {
  // For any velocity v: tau_static . v = g . v - sum_i v_i . fext_i (v_i the body velocity, local frame).
  std::srand(6);
  for (const auto& named : dynamicsTestModels()) {
    const Model& model = named.model;
    Data data(model);
    const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv);
    const Eigen::VectorXd zero = Eigen::VectorXd::Zero(model.nv);
    const ForceVector fext = randomForces(model);
    const Eigen::VectorXd tau = computeStaticTorque(model, data, q, fext);
    EXPECT_TRUE(tau.isApprox(data.tau, 0.0)) << named.name << ": the result lives in data.tau";
    EXPECT_TRUE(rnea(model, data, q, zero, zero, fext).isApprox(tau, 1e-10)) << named.name;
    const Eigen::VectorXd g = computeGeneralizedGravity(model, data, q);
    forwardKinematics(model, data, q, v);
    double power = 0;
    for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) power += data.v[i].dot(fext[i]);
    EXPECT_NEAR(tau.dot(v), g.dot(v) - power, 1e-9 * (1.0 + std::abs(power))) << named.name;
  }
}

TEST(RneaNewtonEuler, SumOfTheBodyEquations) {
  // Each body's Newton-Euler equation written in the world frame from the forward kinematics, with gravity as
  // the acceleration -g of the world: f_k = I_k (a_k - g) + v_k x* I_k v_k; the torques are the works of these
  // forces along the joint Jacobians, tau = sum_k J_k^T f_k, plus the armature's.
  std::srand(8);
  for (const auto& named : dynamicsTestModels()) {
    const Model& model = named.model;
    Data data(model), ref(model);
    const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv),
                          a = Eigen::VectorXd::Random(model.nv);
    const Eigen::VectorXd tau = rnea(model, data, q, v, a);
    computeJointJacobians(model, ref, q);
    forwardKinematics(model, ref, q, v, a);
    Eigen::VectorXd expected = model.armature.cwiseProduct(a);
    Data::Matrix6x Jk(6, model.nv);
    for (JointIndex k = 1; k < JointIndex(model.njoints); ++k) {
      const Inertia oI = ref.oMi[k].act(model.inertias[k]);
      const Motion ov = getVelocity(model, ref, k, WORLD);
      const Motion oa = getAcceleration(model, ref, k, WORLD) - model.gravity;
      const Force f = oI * oa + ov.cross(oI * ov);
      Jk.setZero();
      getJointJacobian(model, ref, k, WORLD, Jk);
      expected += Jk.transpose() * f.toVector();
    }
    EXPECT_LE((tau - expected).norm(), 1e-10 * (1.0 + expected.norm())) << named.name;
  }
}

TEST(RneaCoriolis, ChristoffelConsistent) {
  std::srand(7);
  for (const auto& named : dynamicsTestModels()) {
    const Model& model = named.model;
    Data data(model);
    const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv);
    const Eigen::MatrixXd C = computeCoriolisMatrix(model, data, q, v);
    ASSERT_EQ(C.rows(), model.nv);
    ASSERT_EQ(C.cols(), model.nv);
    EXPECT_TRUE(getCoriolisMatrix(model, data).isApprox(C, 1e-12)) << named.name << ": get after compute";
    const Eigen::VectorXd cv = nonLinearEffects(model, data, q, v) - computeGeneralizedGravity(model, data, q);
    EXPECT_LE((C * v - cv).norm(), 1e-9 * (1.0 + cv.norm())) << named.name << ": C v != nle - g";
    // dM/dt along the motion, by central differences of the inertia matrix.
    const double eps = 1e-6;
    const Eigen::MatrixXd dM = (symmetricInertia(model, data, velkor::testing::integrate(model, q, eps * v)) -
                                symmetricInertia(model, data, velkor::testing::integrate(model, q, -eps * v))) / (2 * eps);
    const Eigen::MatrixXd N = dM - 2 * C;
    EXPECT_LE((N + N.transpose()).norm(), 1e-6 * (1.0 + dM.norm())) << named.name << ": dM/dt - 2C is not skew\n"
                                                                     << N + N.transpose();
    // C depends on v linearly.
    const Eigen::MatrixXd C2 = computeCoriolisMatrix(model, data, q, Eigen::VectorXd(2.5 * v));
    EXPECT_TRUE(C2.isApprox(2.5 * C, 1e-10)) << named.name;
  }
}

TEST(RneaCoriolis, GetNeedsTheStateOfACoriolisPass) {
  Model model;
  buildModels::manipulator(model);
  Data data(model);
  EXPECT_THROW(getCoriolisMatrix(model, data), std::invalid_argument);
  Model other;
  buildModels::humanoid(other);
  Data otherData(other);
  const Eigen::VectorXd q = Eigen::VectorXd::Zero(model.nq), v = Eigen::VectorXd::Ones(model.nv);
  EXPECT_THROW(computeCoriolisMatrix(model, otherData, q, v), std::invalid_argument);
  EXPECT_THROW(getCoriolisMatrix(model, otherData), std::invalid_argument);
  EXPECT_THROW(computeCoriolisMatrix(model, data, q, Eigen::VectorXd(Eigen::VectorXd::Ones(model.nv + 1))),
               std::invalid_argument);
}

TEST(RneaMimic, SameAsTheJointWrittenOut) {
  // q_full = expand(q), v_full = P v: the mimic model's torques are P^T times the full model's (virtual work), its
  // Coriolis matrix P^T C_full P.
  std::srand(8);
  const auto pairs = mimicTestPairs();
  EXPECT_GE(pairs.size(), 15u);
  for (const auto& pair : pairs) {
    Data dm(pair.mimic), df(pair.full);
    const Eigen::VectorXd q = randomConfiguration(pair.mimic), v = Eigen::VectorXd::Random(pair.mimic.nv),
                          a = Eigen::VectorXd::Random(pair.mimic.nv);
    const Eigen::VectorXd qf = pair.expandConfiguration(q), vf = pair.P * v, af = pair.P * a;
    const Eigen::MatrixXd Pt = pair.P.transpose();
    const double tol = 1e-10;
    const ForceVector fext = randomForces(pair.mimic);
    EXPECT_TRUE(rnea(pair.mimic, dm, q, v, a).isApprox(Pt * rnea(pair.full, df, qf, vf, af), tol)) << pair.name;
    EXPECT_TRUE(rnea(pair.mimic, dm, q, v, a, fext).isApprox(Pt * rnea(pair.full, df, qf, vf, af, fext), tol))
        << pair.name;
    EXPECT_TRUE(nonLinearEffects(pair.mimic, dm, q, v).isApprox(Pt * nonLinearEffects(pair.full, df, qf, vf), tol))
        << pair.name;
    EXPECT_TRUE(computeGeneralizedGravity(pair.mimic, dm, q).isApprox(Pt * computeGeneralizedGravity(pair.full, df, qf), tol))
        << pair.name;
    EXPECT_TRUE(computeStaticTorque(pair.mimic, dm, q, fext).isApprox(Pt * computeStaticTorque(pair.full, df, qf, fext), tol))
        << pair.name;
    const Eigen::MatrixXd Cm = computeCoriolisMatrix(pair.mimic, dm, q, v);
    const Eigen::MatrixXd Cf = Pt * computeCoriolisMatrix(pair.full, df, qf, vf) * pair.P;
    EXPECT_LE((Cm - Cf).norm(), 1e-9 * (1.0 + Cf.norm())) << pair.name;
  }
}

TEST(RneaArguments, WrongSizes) {
  Model model;
  buildModels::humanoid(model);
  Data data(model);
  const Eigen::VectorXd q = Eigen::VectorXd::Zero(model.nq), v = Eigen::VectorXd::Zero(model.nv);
  const Eigen::VectorXd shortq = Eigen::VectorXd::Zero(model.nq - 1), longv = Eigen::VectorXd::Zero(model.nv + 1);
  EXPECT_THROW(rnea(model, data, shortq, v, v), std::invalid_argument);
  EXPECT_THROW(rnea(model, data, q, longv, v), std::invalid_argument);
  EXPECT_THROW(rnea(model, data, q, v, longv), std::invalid_argument);
  EXPECT_THROW(nonLinearEffects(model, data, q, longv), std::invalid_argument);
  EXPECT_THROW(computeGeneralizedGravity(model, data, shortq), std::invalid_argument);
  EXPECT_THROW(rnea(model, data, q, v, v, ForceVector(model.njoints - 1)), std::invalid_argument);
  EXPECT_THROW(rnea(model, data, q, v, v, ForceVector(model.njoints + 1)), std::invalid_argument);
  EXPECT_THROW(computeStaticTorque(model, data, q, ForceVector(model.njoints - 1)), std::invalid_argument);
  EXPECT_THROW(computeStaticTorque(model, data, q, ForceVector()), std::invalid_argument);
  EXPECT_THROW(computeStaticTorque(model, data, shortq, ForceVector(model.njoints)), std::invalid_argument);
  // A workspace of another model is refused before anything is read or written.
  Model small;
  buildModels::manipulator(small);
  Data smallData(small);
  EXPECT_THROW(rnea(model, smallData, q, v, v), std::invalid_argument);
  EXPECT_THROW(computeGeneralizedGravity(model, smallData, q), std::invalid_argument);
}

}  // namespace algorithm_rnea_tests
