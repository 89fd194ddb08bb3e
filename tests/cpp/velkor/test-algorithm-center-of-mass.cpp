// Mass and centre of mass against first principles, over the sample models and one chain per joint kind:
// masses and centres against sums computed here, the velocity and acceleration of the centre against central
// differences, and Jcom·v against the derivative of the centre along v.
#include <gtest/gtest.h>

#include <functional>

#include "tests/cpp/velkor/algorithm-test-models.hpp"
#include "velkor/algorithm/center-of-mass.hpp"

namespace {

using namespace velkor;
using velkor::testing::integrate;
using velkor::testing::randomConfiguration;
using velkor::testing::testModels;
using Eigen::Vector3d;

const double kStep = 1e-6;
const double kTol = 1e-6;

bool near(const Eigen::VectorXd& a, const Eigen::VectorXd& b) { return (a - b).norm() <= kTol * (1 + b.norm()); }
Vector3d derivative(const std::function<Vector3d(double)>& f) { return (f(kStep) - f(-kStep)) / (2 * kStep); }

TEST(CenterOfMass, MassesAndCentresAreWeightedSums) {
  for (const auto& c : testModels()) {
    const Model& model = c.model;
    Data data(model), total(model);
    const Eigen::VectorXd q = randomConfiguration(model);
    centerOfMass(model, data, q);
    centerOfMass(model, total, q, false);
    double modelMass = 0;
    Vector3d modelMoment = Vector3d::Zero();
    for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i) {
      double mass = 0;
      Vector3d moment = Vector3d::Zero();
      for (const JointIndex j : model.subtrees[i]) {
        mass += model.inertias[j].mass();
        moment += model.inertias[j].mass() * (data.oMi[j] * model.inertias[j].lever());
      }
      EXPECT_NEAR(data.mass[i], mass, 1e-12) << c.name << " joint " << i;
      EXPECT_TRUE(near(data.com[i], moment / mass)) << c.name << " joint " << i;
      modelMass += model.inertias[i].mass();
      modelMoment += model.inertias[i].mass() * (data.oMi[i] * model.inertias[i].lever());
    }
    EXPECT_NEAR(computeTotalMass(model), modelMass, 1e-12) << c.name;
    EXPECT_NEAR(computeTotalMass(model, data), modelMass, 1e-12) << c.name;
    EXPECT_NEAR(data.mass[0], modelMass, 1e-12) << c.name;
    EXPECT_TRUE(near(data.com[0], modelMoment / modelMass)) << c.name;
    EXPECT_TRUE(near(total.com[0], data.com[0])) << c.name;
    // The stored placements give the same centre.
    EXPECT_TRUE(near(centerOfMass(model, total), data.com[0])) << c.name;
    Data masses(model);
    computeSubtreeMasses(model, masses);
    const Eigen::Map<const Eigen::VectorXd> expected(data.mass.data(), model.njoints);
    EXPECT_TRUE(near(Eigen::Map<const Eigen::VectorXd>(masses.mass.data(), model.njoints), expected)) << c.name;
  }
}

TEST(CenterOfMass, VelocityAndAccelerationAreDerivativesOfTheCentre) {
  for (const auto& c : testModels()) {
    const Model& model = c.model;
    Data data(model), moved(model);
    const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv),
                          a = Eigen::VectorXd::Random(model.nv);
    centerOfMass(model, data, q, v, a);
    Data level(model);
    forwardKinematics(model, level, q, v, a);
    centerOfMass(model, level, ACCELERATION);
    for (JointIndex i = 0; i < static_cast<JointIndex>(model.njoints); ++i) {
      const Vector3d vcom = derivative([&](double t) {
        centerOfMass(model, moved, integrate(model, q, t * v));
        return moved.com[i];
      });
      // Along q(t) = q + t v + t^2/2 a the velocity is v + t a.
      const Vector3d acom = derivative([&](double t) {
        centerOfMass(model, moved, integrate(model, q, t * v + 0.5 * t * t * a), v + t * a);
        return moved.vcom[i];
      });
      EXPECT_TRUE(near(data.vcom[i], vcom)) << c.name << " joint " << i;
      EXPECT_TRUE(near(data.acom[i], acom)) << c.name << " joint " << i;
      EXPECT_TRUE(near(level.acom[i], data.acom[i])) << c.name << " joint " << i;
    }
  }
}

TEST(CenterOfMass, JacobianTimesVelocityIsTheVelocityOfTheCentre) {
  for (const auto& c : testModels()) {
    const Model& model = c.model;
    Data data(model), moved(model);
    const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv);
    const Data::Matrix3x& Jcom = jacobianCenterOfMass(model, data, q);
    const Vector3d vcom = derivative([&](double t) { return centerOfMass(model, moved, integrate(model, q, t * v)); });
    EXPECT_TRUE(near(Jcom * v, vcom)) << c.name;
    EXPECT_TRUE(near(data.com[0], centerOfMass(model, moved, q))) << c.name;
  }
}

TEST(CenterOfMass, RefusesWrongSizes) {
  Model model;
  buildModels::manipulator(model);
  Data data(model);
  const Eigen::VectorXd q = Eigen::VectorXd::Zero(model.nq), v = Eigen::VectorXd::Zero(model.nv);
  const Eigen::VectorXd wrong = Eigen::VectorXd::Zero(model.nq + 1);
  EXPECT_THROW(centerOfMass(model, data, wrong), std::invalid_argument);
  EXPECT_THROW(centerOfMass(model, data, q, wrong), std::invalid_argument);
  EXPECT_THROW(centerOfMass(model, data, q, v, wrong), std::invalid_argument);
  EXPECT_THROW(jacobianCenterOfMass(model, data, wrong), std::invalid_argument);
}

}  // namespace
