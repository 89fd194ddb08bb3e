// Kinematic regressors against their defining identity, over the sample models and one chain per joint kind:
// moving the placement of joint k by exp(t d) in its own frame (the joints below following) moves the target
// by t R_k d to first order, in the target's LOCAL, WORLD and LOCAL_WORLD_ALIGNED variations. Checked by
// central differences for every joint, every direction, and for joints, frames and placements on joints.
#include <gtest/gtest.h>

#include <functional>

#include "tests/cpp/velkor/algorithm-test-models.hpp"
#include "velkor/algorithm/kinematic-regressor.hpp"

namespace algorithm_kinematic_regressor_tests {

using namespace velkor;
using velkor::testing::randomConfiguration;
using velkor::testing::testModels;
typedef Eigen::Matrix<double, 6, 1> Vector6;

const double kStep = 1e-6;
const double kTol = 1e-6;
const ReferenceFrame kFrames[] = {WORLD, LOCAL, LOCAL_WORLD_ALIGNED};

bool near(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b) { return (a - b).norm() <= kTol * (1 + b.norm()); }

// The variation from oMf to oMf1 in `rf`.
Vector6 variation(const SE3& oMf, const SE3& oMf1, ReferenceFrame rf) {
  switch (rf) {
    case WORLD:
      return log6(oMf1 * oMf.inverse()).toVector();
    case LOCAL:
      return log6(oMf.actInv(oMf1)).toVector();
    default: {
      Vector6 res;
      res << oMf1.translation() - oMf.translation(), log3(Eigen::Matrix3d(oMf1.rotation() * oMf.rotation().transpose()));
      return res;
    }
  }
}

// The regressor by central differences: columns 6(k-1) + c from moving joint k along direction c.
Eigen::MatrixXd regressorByDifference(const Model& model, const Data& data, const std::function<SE3(const Data&)>& target,
                                      ReferenceFrame rf) {
  Eigen::MatrixXd res(6, 6 * (model.njoints - 1));
  Data moved = data;
  const SE3 oMf = target(data);
  for (JointIndex k = 1; k < static_cast<JointIndex>(model.njoints); ++k)
    for (int c = 0; c < 6; ++c) {
      auto at = [&](double t) {
        moved.liMi = data.liMi;
        moved.liMi[k] = data.liMi[k] * exp6(Motion(Vector6(t * Vector6::Unit(c))));
        updateGlobalPlacements(model, moved);
        return variation(oMf, target(moved), rf);
      };
      res.col(6 * (k - 1) + c) = (at(kStep) - at(-kStep)) / (2 * kStep);
    }
  return res;
}

TEST(KinematicRegressor, MapsJointPlacementVariationsToTheTargetVariation) {
  for (const auto& c : testModels()) {
    const Model& model = c.model;
    Data data(model);
    forwardKinematics(model, data, randomConfiguration(model));
    for (const ReferenceFrame rf : kFrames) {
      for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i) {
        const SE3 P = SE3::Random();
        EXPECT_TRUE(near(computeJointKinematicRegressor(model, data, i, rf),
                         regressorByDifference(model, data, [&](const Data& d) { return d.oMi[i]; }, rf)))
            << c.name << " joint " << i << " frame " << rf;
        EXPECT_TRUE(near(computeJointKinematicRegressor(model, data, i, rf, P),
                         regressorByDifference(model, data, [&](const Data& d) { return SE3(d.oMi[i] * P); }, rf)))
            << c.name << " joint " << i << " frame " << rf;
      }
      for (FrameIndex f = 0; f < static_cast<FrameIndex>(model.nframes); ++f) {
        const Frame& frame = model.frames[f];
        const Data::Matrix6x R = computeFrameKinematicRegressor(model, data, f, rf);
        EXPECT_TRUE(data.oMf[f].isApprox(data.oMi[frame.parentJoint] * frame.placement, 1e-12)) << c.name;
        EXPECT_TRUE(near(R, computeJointKinematicRegressor(model, data, frame.parentJoint, rf, frame.placement)))
            << c.name << " frame " << f << " reference " << rf;
      }
    }
  }
}

TEST(KinematicRegressor, RefusesBadIndexesAndSizes) {
  Model model;
  buildModels::manipulator(model);
  Data data(model);
  Data::Matrix6x wrong(6, 6 * model.njoints);
  EXPECT_THROW(computeJointKinematicRegressor(model, data, static_cast<JointIndex>(model.njoints), LOCAL),
               std::invalid_argument);
  EXPECT_THROW(computeFrameKinematicRegressor(model, data, static_cast<FrameIndex>(model.nframes), LOCAL),
               std::invalid_argument);
  EXPECT_THROW(computeJointKinematicRegressor(model, data, 1, LOCAL, wrong), std::invalid_argument);
  // The universe has an empty regressor row of blocks: every block is zero.
  EXPECT_TRUE(computeJointKinematicRegressor(model, data, 0, WORLD).isZero());
}

}  // namespace algorithm_kinematic_regressor_tests
