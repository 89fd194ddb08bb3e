// Forward kinematics against first principles, over the sample models and one chain per joint kind: the
// placements against the joint placements composed by hand, the velocities against central differences of
// the placements along v, the accelerations against central differences of the velocities along (v, a), and
// the readers in the three reference frames.
#include <gtest/gtest.h>

#include <functional>

#include "tests/cpp/velkor/algorithm-test-models.hpp"
#include "velkor/algorithm/kinematics.hpp"

namespace algorithm_kinematics_tests {

using namespace velkor;
using velkor::testing::integrate;
using velkor::testing::randomConfiguration;
using velkor::testing::testModels;
typedef Eigen::Matrix<double, 6, 1> Vector6;

const double kStep = 1e-6;
const double kTol = 1e-6;

bool near(const Vector6& a, const Vector6& b) { return (a - b).norm() <= kTol * (1 + b.norm()); }

// d/dt f(t) at t = 0 by central difference.
Vector6 derivative(const std::function<Vector6(double)>& f) { return (f(kStep) - f(-kStep)) / (2 * kStep); }

// The placement of each joint at q, composed by hand from its joint data.
std::vector<SE3> composedPlacements(const Model& model, const Eigen::VectorXd& q) {
  std::vector<SE3> oMi(model.njoints);
  for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i) {
    JointData jdata = model.joints[i].createData();
    model.joints[i].calc(jdata, q);
    oMi[i] = oMi[model.parents[i]] * model.jointPlacements[i] * jointDataPlacement(jdata);
  }
  return oMi;
}

TEST(Kinematics, PlacementsComposeTheJointPlacements) {
  for (const auto& c : testModels()) {
    Data data(c.model);
    const Eigen::VectorXd q = randomConfiguration(c.model);
    forwardKinematics(c.model, data, q);
    const std::vector<SE3> expected = composedPlacements(c.model, q);
    for (JointIndex i = 1; i < static_cast<JointIndex>(c.model.njoints); ++i) {
      EXPECT_TRUE(data.oMi[i].isApprox(expected[i], 1e-12)) << c.name << " joint " << i;
      EXPECT_TRUE((data.oMi[c.model.parents[i]] * data.liMi[i]).isApprox(data.oMi[i], 1e-12)) << c.name << " joint " << i;
    }
    // The global placements follow from the relative ones alone.
    Data other(c.model);
    other.liMi = data.liMi;
    updateGlobalPlacements(c.model, other);
    for (JointIndex i = 0; i < static_cast<JointIndex>(c.model.njoints); ++i)
      EXPECT_TRUE(other.oMi[i].isApprox(data.oMi[i], 1e-12)) << c.name << " joint " << i;
  }
}

TEST(Kinematics, VelocitiesAreTheDerivativesOfThePlacements) {
  for (const auto& c : testModels()) {
    const Model& model = c.model;
    Data data(model), moved(model);
    const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv);
    forwardKinematics(model, data, q, v);
    auto placementAt = [&](double t, JointIndex i) {
      forwardKinematics(model, moved, integrate(model, q, t * v));
      return moved.oMi[i];
    };
    for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i) {
      const SE3& oMi = data.oMi[i];
      const Vector6 local = derivative([&](double t) { return log6(oMi.actInv(placementAt(t, i))).toVector(); });
      const Vector6 world = derivative([&](double t) { return log6(placementAt(t, i) * oMi.inverse()).toVector(); });
      const Vector6 aligned = derivative([&](double t) {
        Vector6 res;
        res << placementAt(t, i).translation(), oMi.rotation() * log6(oMi.actInv(placementAt(t, i))).angular();
        return res;
      });
      EXPECT_TRUE(near(data.v[i].toVector(), local)) << c.name << " joint " << i;
      EXPECT_TRUE(near(getVelocity(model, data, i).toVector(), local)) << c.name << " joint " << i;
      EXPECT_TRUE(near(getVelocity(model, data, i, LOCAL).toVector(), local)) << c.name << " joint " << i;
      EXPECT_TRUE(near(getVelocity(model, data, i, WORLD).toVector(), world)) << c.name << " joint " << i;
      EXPECT_TRUE(near(getVelocity(model, data, i, LOCAL_WORLD_ALIGNED).toVector(), aligned))
          << c.name << " joint " << i;
    }
  }
}

TEST(Kinematics, AccelerationsAreTheDerivativesOfTheVelocities) {
  for (const auto& c : testModels()) {
    const Model& model = c.model;
    Data data(model), moved(model);
    const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv),
                          a = Eigen::VectorXd::Random(model.nv);
    forwardKinematics(model, data, q, v, a);
    // Along q(t) = q + t v + t^2/2 a (moved on the configuration space) the velocity is v + t a.
    auto velocityAt = [&](double t, JointIndex i, ReferenceFrame rf) {
      forwardKinematics(model, moved, integrate(model, q, t * v + 0.5 * t * t * a), (v + t * a).eval());
      return getVelocity(model, moved, i, rf).toVector();
    };
    for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i) {
      const Vector6 local = derivative([&](double t) { return velocityAt(t, i, LOCAL); });
      const Vector6 world = derivative([&](double t) { return velocityAt(t, i, WORLD); });
      // The velocity of the origin with world axes is the derivative of the origin's position: its
      // derivative is the classical acceleration.
      const Vector6 classical = derivative([&](double t) { return velocityAt(t, i, LOCAL_WORLD_ALIGNED); });
      const Eigen::Matrix3d& R = data.oMi[i].rotation();
      Vector6 classicalLocal;
      classicalLocal << R.transpose() * classical.head<3>(), R.transpose() * classical.tail<3>();
      EXPECT_TRUE(near(data.a[i].toVector(), local)) << c.name << " joint " << i;
      EXPECT_TRUE(near(getAcceleration(model, data, i).toVector(), local)) << c.name << " joint " << i;
      EXPECT_TRUE(near(getAcceleration(model, data, i, WORLD).toVector(), world)) << c.name << " joint " << i;
      EXPECT_TRUE(near(getClassicalAcceleration(model, data, i, LOCAL_WORLD_ALIGNED).toVector(), classical))
          << c.name << " joint " << i;
      EXPECT_TRUE(near(getClassicalAcceleration(model, data, i).toVector(), classicalLocal))
          << c.name << " joint " << i;
    }
  }
}

TEST(Kinematics, RefusesWrongSizesAndJointIndexes) {
  Model model;
  buildModels::manipulator(model);
  Data data(model);
  const Eigen::VectorXd q = Eigen::VectorXd::Zero(model.nq), v = Eigen::VectorXd::Zero(model.nv);
  const Eigen::VectorXd wrong = Eigen::VectorXd::Zero(model.nq + 1);
  EXPECT_THROW(forwardKinematics(model, data, wrong), std::invalid_argument);
  EXPECT_THROW(forwardKinematics(model, data, q, wrong), std::invalid_argument);
  EXPECT_THROW(forwardKinematics(model, data, q, v, wrong), std::invalid_argument);
  EXPECT_THROW(getVelocity(model, data, static_cast<JointIndex>(model.njoints)), std::invalid_argument);
}

}  // namespace algorithm_kinematics_tests
