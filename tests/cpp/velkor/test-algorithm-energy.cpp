// Energies against first principles, over the sample models (with and without mimic joints) and one chain per
// joint kind: the kinetic energy against 1/2 v^T M v with M built column by column from inverse dynamics, the
// gravity torques against the derivative of the potential energy along random directions.
#include <gtest/gtest.h>

#include "tests/cpp/velkor/algorithm-test-models.hpp"
#include "velkor/algorithm/energy.hpp"
#include "velkor/algorithm/rnea.hpp"

namespace algorithm_energy_tests {

using namespace velkor;
using velkor::testing::integrate;
using velkor::testing::randomConfiguration;
using velkor::testing::testModels;

const double kStep = 1e-6;

// M(q) column by column: M e_k = tau(q, 0, e_k) - tau(q, 0, 0).
Eigen::MatrixXd massMatrixFromInverseDynamics(const Model& model, const Eigen::VectorXd& q) {
  Data data(model);
  const Eigen::VectorXd zero = Eigen::VectorXd::Zero(model.nv);
  const Eigen::VectorXd g = rnea(model, data, q, zero, zero);
  Eigen::MatrixXd M(model.nv, model.nv);
  for (int k = 0; k < model.nv; ++k)
    M.col(k) = rnea(model, data, q, zero, Eigen::VectorXd::Unit(model.nv, k).eval()) - g;
  return M;
}

TEST(Energy, KineticEnergyIsHalfTheInertiaNormOfTheVelocity) {
  for (const auto& c : testModels()) {
    const Model& model = c.model;
    Data data(model);
    const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv);
    const Eigen::MatrixXd M = massMatrixFromInverseDynamics(model, q);
    const double expected = 0.5 * v.dot(M * v);
    const double kinetic = computeKineticEnergy(model, data, q, v);
    EXPECT_NEAR(kinetic, expected, 1e-10 * (1 + expected)) << c.name;
    EXPECT_EQ(data.kinetic_energy, kinetic) << c.name;
    EXPECT_EQ(computeKineticEnergy(model, data), kinetic) << c.name;
    EXPECT_GE(kinetic, 0.0) << c.name;
  }
}

TEST(Energy, GravityTorquesAreTheGradientOfThePotential) {
  for (const auto& c : testModels()) {
    const Model& model = c.model;
    Data data(model), moved(model);
    const Eigen::VectorXd q = randomConfiguration(model), zero = Eigen::VectorXd::Zero(model.nv);
    const Eigen::VectorXd g = rnea(model, data, q, zero, zero);
    for (int trial = 0; trial < 3; ++trial) {
      const Eigen::VectorXd dq = Eigen::VectorXd::Random(model.nv);
      const double slope = (computePotentialEnergy(model, moved, integrate(model, q, kStep * dq)) -
                            computePotentialEnergy(model, moved, integrate(model, q, -kStep * dq))) /
                           (2 * kStep);
      EXPECT_NEAR(slope, g.dot(dq), 1e-6 * (1 + g.norm())) << c.name;
    }
  }
}

TEST(Energy, PotentialOfAPointMassAndTheMechanicalSum) {
  // One body of mass m whose centre sits at height z: -m g.c = m |g| z.
  Model model;
  const JointIndex j = model.addJoint(0, JointModelPZ(), SE3::Identity(), "lift");
  model.appendBodyToJoint(j, Inertia(2.5, Eigen::Vector3d(0.1, 0.2, 0.3), Symmetric3::Identity()), SE3::Identity());
  Data data(model);
  Eigen::VectorXd q(1), v(1);
  q << 1.5;
  v << -0.4;
  const double potential = computePotentialEnergy(model, data, q);
  EXPECT_NEAR(potential, 2.5 * model.gravity.linear().norm() * (1.5 + 0.3), 1e-12);
  EXPECT_EQ(data.potential_energy, potential);
  const double mechanical = computeMechanicalEnergy(model, data, q, v);
  EXPECT_NEAR(mechanical, potential + 0.5 * 2.5 * 0.16, 1e-12);
  EXPECT_EQ(data.mechanical_energy, mechanical);
  EXPECT_EQ(data.kinetic_energy + data.potential_energy, mechanical);
  EXPECT_EQ(computeMechanicalEnergy(model, data), mechanical);
  EXPECT_EQ(computePotentialEnergy(model, data), potential);
}

TEST(Energy, RefusesWrongSizes) {
  Model model;
  buildModels::humanoid(model);
  Data data(model);
  const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Zero(model.nv);
  const Eigen::VectorXd shortQ = Eigen::VectorXd::Zero(model.nq - 1), shortV = Eigen::VectorXd::Zero(model.nv - 1);
  EXPECT_THROW(computeKineticEnergy(model, data, q, shortV), std::invalid_argument);
  EXPECT_THROW(computePotentialEnergy(model, data, shortQ), std::invalid_argument);
  EXPECT_THROW(computeMechanicalEnergy(model, data, shortQ, v), std::invalid_argument);
}

}  // namespace algorithm_energy_tests
