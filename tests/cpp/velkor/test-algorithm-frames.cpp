// Frame algorithms against first principles, over the sample models and one chain per joint kind: frame
// placements against the joint placements, velocities and accelerations against central differences of the
// frame placement, frame Jacobians against the frame velocity in each reference frame. Every model frame
// is checked, plus a random placement on every joint (the joint-and-placement forms).
#include <gtest/gtest.h>

#include <functional>

#include "tests/cpp/velkor/algorithm-test-models.hpp"
#include "velkor/algorithm/frames.hpp"

namespace {

using namespace velkor;
using velkor::testing::integrate;
using velkor::testing::randomConfiguration;
using velkor::testing::testModels;
typedef Eigen::Matrix<double, 6, 1> Vector6;

const double kStep = 1e-6;
const double kTol = 1e-6;
const ReferenceFrame kFrames[] = {WORLD, LOCAL, LOCAL_WORLD_ALIGNED};

bool near(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b) { return (a - b).norm() <= kTol * (1 + b.norm()); }
Vector6 derivative(const std::function<Vector6(double)>& f) { return (f(kStep) - f(-kStep)) / (2 * kStep); }

struct Target {
  JointIndex joint;
  SE3 placement;
};

// The frames of the model and a random placement on every joint.
std::vector<Target> targets(const Model& model) {
  std::vector<Target> res;
  for (const Frame& f : model.frames) res.push_back({f.parentJoint, f.placement});
  for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i) res.push_back({i, SE3::Random()});
  return res;
}

// The velocity of a frame in `rf` from its placements along the motion: LOCAL and WORLD by the logarithm of
// the relative placement, LOCAL_WORLD_ALIGNED as the derivative of the origin and the world angular velocity.
Vector6 velocityByDifference(const std::function<SE3(double)>& oMf, ReferenceFrame rf) {
  const SE3 M = oMf(0);
  switch (rf) {
    case WORLD:
      return derivative([&](double t) { return log6(oMf(t) * M.inverse()).toVector(); });
    case LOCAL:
      return derivative([&](double t) { return log6(M.actInv(oMf(t))).toVector(); });
    default:
      return derivative([&](double t) {
        Vector6 res;
        res << oMf(t).translation(), M.rotation() * log6(M.actInv(oMf(t))).angular();
        return res;
      });
  }
}

TEST(Frames, PlacementsFollowTheJointPlacements) {
  for (const auto& c : testModels()) {
    const Model& model = c.model;
    Data data(model), one(model);
    const Eigen::VectorXd q = randomConfiguration(model);
    framesForwardKinematics(model, data, q);
    forwardKinematics(model, one, q);
    for (FrameIndex f = 0; f < static_cast<FrameIndex>(model.nframes); ++f) {
      const Frame& frame = model.frames[f];
      EXPECT_TRUE(data.oMf[f].isApprox(data.oMi[frame.parentJoint] * frame.placement, 1e-12)) << c.name << " frame " << f;
      EXPECT_TRUE(updateFramePlacement(model, one, f).isApprox(data.oMf[f], 1e-12)) << c.name << " frame " << f;
      EXPECT_TRUE(one.oMf[f].isApprox(data.oMf[f], 1e-12)) << c.name << " frame " << f;
    }
  }
}

TEST(Frames, VelocitiesAndAccelerationsAreDerivativesOfThePlacement) {
  for (const auto& c : testModels()) {
    const Model& model = c.model;
    Data data(model), moved(model);
    const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv),
                          a = Eigen::VectorXd::Random(model.nv);
    forwardKinematics(model, data, q, v, a);
    for (const Target& target : targets(model)) {
      const JointIndex i = target.joint;
      const SE3& P = target.placement;
      auto placementAt = [&](double t) {
        forwardKinematics(model, moved, integrate(model, q, t * v));
        return SE3(moved.oMi[i] * P);
      };
      // Along q(t) = q + t v + t^2/2 a the velocity is v + t a.
      auto velocityAt = [&](double t, ReferenceFrame rf) {
        forwardKinematics(model, moved, integrate(model, q, t * v + 0.5 * t * t * a), v + t * a);
        return getFrameVelocity(model, moved, i, P, rf).toVector();
      };
      for (const ReferenceFrame rf : kFrames)
        EXPECT_TRUE(near(getFrameVelocity(model, data, i, P, rf).toVector(), velocityByDifference(placementAt, rf)))
            << c.name << " joint " << i << " frame " << rf;
      for (const ReferenceFrame rf : {LOCAL, WORLD})
        EXPECT_TRUE(near(getFrameAcceleration(model, data, i, P, rf).toVector(),
                         derivative([&](double t) { return velocityAt(t, rf); })))
            << c.name << " joint " << i << " frame " << rf;
      const Vector6 classical = derivative([&](double t) { return velocityAt(t, LOCAL_WORLD_ALIGNED); });
      const Eigen::Matrix3d R = (data.oMi[i] * P).rotation();
      Vector6 classicalLocal;
      classicalLocal << R.transpose() * classical.head<3>(), R.transpose() * classical.tail<3>();
      EXPECT_TRUE(near(getFrameClassicalAcceleration(model, data, i, P, LOCAL_WORLD_ALIGNED).toVector(), classical))
          << c.name << " joint " << i;
      EXPECT_TRUE(near(getFrameClassicalAcceleration(model, data, i, P).toVector(), classicalLocal))
          << c.name << " joint " << i;
    }
    // The frame forms read the frame's joint and placement.
    for (FrameIndex f = 0; f < static_cast<FrameIndex>(model.nframes); ++f) {
      const Frame& frame = model.frames[f];
      for (const ReferenceFrame rf : kFrames) {
        EXPECT_EQ(getFrameVelocity(model, data, f, rf), getFrameVelocity(model, data, frame.parentJoint, frame.placement, rf));
        EXPECT_EQ(getFrameAcceleration(model, data, f, rf),
                  getFrameAcceleration(model, data, frame.parentJoint, frame.placement, rf));
        EXPECT_EQ(getFrameClassicalAcceleration(model, data, f, rf),
                  getFrameClassicalAcceleration(model, data, frame.parentJoint, frame.placement, rf));
      }
    }
  }
}

TEST(Frames, JacobianTimesVelocityIsTheFrameVelocity) {
  for (const auto& c : testModels()) {
    const Model& model = c.model;
    Data data(model), other(model);
    const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv);
    forwardKinematics(model, data, q, v);
    computeJointJacobians(model, data);
    Data::Matrix6x J(6, model.nv), Jq(6, model.nv);
    for (const Target& target : targets(model))
      for (const ReferenceFrame rf : kFrames) {
        getFrameJacobian(model, data, target.joint, target.placement, rf, J);
        EXPECT_TRUE(near(J * v, getFrameVelocity(model, data, target.joint, target.placement, rf).toVector()))
            << c.name << " joint " << target.joint << " frame " << rf;
      }
    for (FrameIndex f = 0; f < static_cast<FrameIndex>(model.nframes); ++f) {
      for (const ReferenceFrame rf : kFrames) {
        getFrameJacobian(model, data, f, rf, J);
        computeFrameJacobian(model, other, q, f, rf, Jq);
        EXPECT_TRUE(near(J * v, getFrameVelocity(model, data, f, rf).toVector())) << c.name << " frame " << f;
        EXPECT_TRUE(near(Jq, J)) << c.name << " frame " << f << " reference " << rf;
      }
      computeFrameJacobian(model, other, q, f, Jq);
      getFrameJacobian(model, data, f, LOCAL, J);
      EXPECT_TRUE(near(Jq, J)) << c.name << " frame " << f;
    }
  }
}

TEST(Frames, RefusesWrongSizesAndIndexes) {
  Model model;
  buildModels::manipulator(model);
  Data data(model);
  Data::Matrix6x J(6, model.nv), wrong(6, model.nv + 1);
  const Eigen::VectorXd q = Eigen::VectorXd::Zero(model.nq);
  const FrameIndex missing = static_cast<FrameIndex>(model.nframes);
  computeJointJacobians(model, data, q);
  EXPECT_THROW(updateFramePlacement(model, data, missing), std::invalid_argument);
  EXPECT_THROW(getFrameVelocity(model, data, missing), std::invalid_argument);
  EXPECT_THROW(getFrameJacobian(model, data, missing, LOCAL, J), std::invalid_argument);
  EXPECT_THROW(getFrameJacobian(model, data, FrameIndex(1), LOCAL, wrong), std::invalid_argument);
  EXPECT_THROW(computeFrameJacobian(model, data, Eigen::VectorXd::Zero(model.nq + 1).eval(), 1, J), std::invalid_argument);
}

}  // namespace
