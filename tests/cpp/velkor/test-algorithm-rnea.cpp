// Inverse dynamics: a pendulum against its analytic torque, and over every kind and sample model the
// identities that tie rnea, nonLinearEffects, computeGeneralizedGravity and external forces together.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "tests/cpp/velkor/dynamics-test-models.hpp"
#include "velkor/algorithm/rnea.hpp"

namespace {

using namespace velkor;
using velkor::dynamics_testing::randomConfiguration;
using velkor::dynamics_testing::dynamicsTestModels;
typedef std::vector<Force, Eigen::aligned_allocator<Force>> ForceVector;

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
}

}  // namespace
