// The joint-space inertia over every kind and sample model: symmetric positive definite, consistent with
// inverse dynamics (M a + nle = rnea), and giving the kinetic energy summed body by body.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/cpp/velkor/dynamics-test-models.hpp"
#include "velkor/algorithm/crba.hpp"
#include "velkor/algorithm/rnea.hpp"

namespace {

using namespace velkor;
using velkor::dynamics_testing::dynamicsTestModels;
using velkor::dynamics_testing::randomConfiguration;

// Kinetic energy as the sum over bodies of 1/2 v_i . I_i v_i, with the body velocities propagated here.
double kineticEnergy(const Model& model, const Eigen::VectorXd& q, const Eigen::VectorXd& v) {
  Data data(model);
  std::vector<Motion, Eigen::aligned_allocator<Motion>> vb(model.njoints, Motion::Zero());
  double energy = 0.0;
  for (int i = 1; i < model.njoints; ++i) {
    model.joints[i].calc(data.joints[i], q, v);
    const SE3 liMi = model.jointPlacements[i] * jointDataPlacement(data.joints[i]);
    vb[i] = liMi.actInv(vb[model.parents[i]]) + jointDataVelocity(data.joints[i]);
    energy += 0.5 * vb[i].toVector().dot((model.inertias[i].matrix() * vb[i].toVector()));
  }
  return energy;
}

TEST(CrbaIdentities, EveryKindAndSampleModel) {
  std::srand(7);
  for (const auto& named : dynamicsTestModels()) {
    const Model& model = named.model;
    Data data(model);
    const Eigen::VectorXd q = randomConfiguration(model);
    const Eigen::VectorXd v = Eigen::VectorXd::Random(model.nv), a = Eigen::VectorXd::Random(model.nv);
    const double tol = 1e-9 * (1.0 + model.nv);

    data.M.setZero();
    crba(model, data, q);
    const Eigen::MatrixXd M = data.M.selfadjointView<Eigen::Upper>();
    EXPECT_EQ(Eigen::LLT<Eigen::MatrixXd>(M).info(), Eigen::Success) << named.name << ": not positive definite";

    const Eigen::VectorXd nle = nonLinearEffects(model, data, q, v);
    const Eigen::VectorXd tau = rnea(model, data, q, v, a);
    EXPECT_LE((M * a + nle - tau).norm(), tol * (1.0 + tau.norm())) << named.name << ": M a + nle != rnea";

    const double energy = kineticEnergy(model, q, v);
    EXPECT_NEAR(0.5 * v.dot(M * v), energy, tol * (1.0 + energy)) << named.name << ": kinetic energy";
  }
}

TEST(CrbaArmature, AddedOnceToTheDiagonal) {
  Model model;
  buildModels::humanoidRandom(model);
  Data data(model);
  const Eigen::VectorXd q = randomConfiguration(model);
  data.M.setZero();
  const Eigen::MatrixXd M0 = crba(model, data, q);
  model.armature = Eigen::VectorXd::LinSpaced(model.nv, 0.1, 2.0);
  data.M.setZero();
  const Eigen::MatrixXd M1 = crba(model, data, q);
  EXPECT_TRUE((M1 - M0).isApprox(Eigen::MatrixXd(model.armature.asDiagonal()), 1e-12));
  const Eigen::VectorXd a = Eigen::VectorXd::Random(model.nv), v = Eigen::VectorXd::Random(model.nv);
  const Eigen::MatrixXd M = M1.selfadjointView<Eigen::Upper>();
  const Eigen::VectorXd nle = nonLinearEffects(model, data, q, v);
  EXPECT_TRUE((M * a + nle).isApprox(rnea(model, data, q, v, a), 1e-9)) << "rnea and crba disagree on armature";
}

TEST(CrbaArguments, WrongSize) {
  Model model;
  buildModels::humanoid(model);
  Data data(model);
  try {
    crba(model, data, Eigen::VectorXd::Zero(model.nq - 1).eval());
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    std::ostringstream expected;
    expected << "wrong argument size: expected " << model.nq << ", got " << model.nq - 1
             << "\nhint: The configuration vector is not equal to model.nq.\n";
    EXPECT_EQ(std::string(e.what()), expected.str());
  }
}

}  // namespace
