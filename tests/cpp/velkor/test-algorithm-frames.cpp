// Frame algorithms against first principles, over the sample models and one chain per joint kind: frame
// placements against the joint placements, velocities and accelerations against central differences of the
// frame placement, frame Jacobians against the frame velocity in each reference frame. Every model frame
// is checked, plus a random placement on every joint (the joint-and-placement forms). Frame Jacobian time
// variations against central differences of the frame Jacobians along the motion. The inertia and force
// supported by a frame against a frame that carries a whole body (whose supported force is the joint force of
// the recursive Newton-Euler algorithm) and against the rules on the frames that hang from one another.
#include <gtest/gtest.h>

#include <functional>

#include "tests/cpp/velkor/algorithm-test-models.hpp"
#include "velkor/algorithm/frames.hpp"
#include "velkor/algorithm/rnea.hpp"

namespace algorithm_frames_tests {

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
        forwardKinematics(model, moved, integrate(model, q, t * v + 0.5 * t * t * a), (v + t * a).eval());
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

TEST(Frames, JacobianTimeVariationIsTheDerivativeOfTheFrameJacobian) {
  for (const auto& c : testModels()) {
    const Model& model = c.model;
    Data data(model), moved(model), composed(model);
    const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv),
                          a = Eigen::VectorXd::Random(model.nv);
    computeJointJacobiansTimeVariation(model, data, q, v);
    Data kin(model);
    forwardKinematics(model, kin, q, v, a);
    Data::Matrix6x J(6, model.nv), dJ(6, model.nv), Jplus(6, model.nv), Jminus(6, model.nv);
    auto jacobianAt = [&](double t, const Target& target, ReferenceFrame rf, Data::Matrix6x& out) {
      computeJointJacobians(model, moved, integrate(model, q, t * v));
      getFrameJacobian(model, moved, target.joint, target.placement, rf, out);
    };
    for (const Target& target : targets(model))
      for (const ReferenceFrame rf : kFrames) {
        getFrameJacobianTimeVariation(model, data, target.joint, target.placement, rf, dJ);
        jacobianAt(kStep, target, rf, Jplus);
        jacobianAt(-kStep, target, rf, Jminus);
        EXPECT_TRUE(near(dJ, (Jplus - Jminus) / (2 * kStep))) << c.name << " joint " << target.joint << " frame " << rf;
        // The derivative of J v along (v, a) is the frame's acceleration (classical with world axes).
        getFrameJacobian(model, data, target.joint, target.placement, rf, J);
        const Motion expected = rf == LOCAL_WORLD_ALIGNED
                                    ? getFrameClassicalAcceleration(model, kin, target.joint, target.placement, rf)
                                    : getFrameAcceleration(model, kin, target.joint, target.placement, rf);
        EXPECT_TRUE(near(J * a + dJ * v, expected.toVector())) << c.name << " joint " << target.joint << " frame " << rf;
      }
    // The frame forms, and the one-call form that computes everything first.
    for (FrameIndex f = 0; f < static_cast<FrameIndex>(model.nframes); ++f)
      for (const ReferenceFrame rf : kFrames) {
        const Frame& frame = model.frames[f];
        getFrameJacobianTimeVariation(model, data, f, rf, dJ);
        getFrameJacobianTimeVariation(model, data, frame.parentJoint, frame.placement, rf, J);
        EXPECT_TRUE(near(dJ, J)) << c.name << " frame " << f;
        frameJacobianTimeVariation(model, composed, q, v, f, rf, J);
        EXPECT_TRUE(near(dJ, J)) << c.name << " frame " << f;
        EXPECT_TRUE(composed.oMf[f].isApprox(data.oMi[frame.parentJoint] * frame.placement, 1e-12)) << c.name;
      }
  }
}

TEST(Frames, SupportedQuantitiesOfAFrameCarryingAWholeBody) {
  // A frame that carries the whole body of joint j (the body inertia moved into the frame, not added twice)
  // supports the force that joint j transmits, and with the subtree the composite inertia of the subtree.
  for (const auto& c : testModels()) {
    for (JointIndex j = 1; j < static_cast<JointIndex>(c.model.njoints); ++j) {
      Model model = c.model;
      const SE3 P = SE3::Random();
      const FrameIndex f = model.addFrame(Frame("carrier", j, 0, P, OP_FRAME, P.actInv(model.inertias[j])), false);
      Data data(model);
      const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv),
                            a = Eigen::VectorXd::Random(model.nv);
      forwardKinematics(model, data, q, v, a);
      rnea(model, data, q, v, a);
      const Data before = data;
      EXPECT_TRUE(computeSupportedForceByFrame(model, data, f).isApprox(P.actInv(data.f[j]), 1e-9))
          << c.name << " joint " << j;
      EXPECT_TRUE(computeSupportedInertiaByFrame(model, data, f, false).isApprox(model.frames[f].inertia, 1e-9))
          << c.name << " joint " << j;
      Inertia subtree = Inertia::Zero();
      for (const JointIndex k : model.subtrees[j]) subtree += data.oMi[k].act(model.inertias[k]);
      const Inertia expected = (data.oMi[j] * P).actInv(subtree);
      EXPECT_TRUE(computeSupportedInertiaByFrame(model, data, f, true).isApprox(expected, 1e-9))
          << c.name << " joint " << j;
      EXPECT_TRUE(data == before) << c.name << " joint " << j;
    }
  }
}

TEST(Frames, SupportedInertiaCollectsTheFramesHangingFromTheFrame) {
  Model model;
  const JointIndex j1 = model.addJoint(0, JointModelRX(), SE3::Random(), "j1");
  const JointIndex j2 = model.addJoint(j1, JointModelRY(), SE3::Random(), "j2");
  const JointIndex j3 = model.addJoint(j1, JointModelPZ(), SE3::Random(), "j3");
  for (const JointIndex j : {j1, j2, j3}) model.appendBodyToJoint(j, Inertia::Random());
  auto add = [&](JointIndex joint, FrameIndex parent) {
    return model.addFrame(Frame("f" + std::to_string(model.nframes), joint, parent, SE3::Random(), OP_FRAME,
                                Inertia::Random()),
                          false);
  };
  const FrameIndex before = add(j1, 0);      // hangs from A but comes first: not collected for A
  const FrameIndex A = add(j1, 0);
  const FrameIndex B = add(j1, A);           // collected
  const FrameIndex C = add(j1, B);           // collected through B
  const FrameIndex other = add(j2, A);       // another joint: not collected
  const FrameIndex D = add(j1, other);       // hangs from a frame that is not collected
  model.frames[before].parentFrame = A;
  const FrameIndex leaf = add(j2, 0);
  Data data(model);
  const Eigen::VectorXd q = Eigen::VectorXd::Random(model.nq), zero = Eigen::VectorXd::Zero(model.nv);
  forwardKinematics(model, data, q, zero, zero);
  rnea(model, data, q, zero, zero);
  auto inJoint = [&](FrameIndex f) { return model.frames[f].placement.act(model.frames[f].inertia); };
  const Inertia expectedA = model.frames[A].placement.actInv(inJoint(A) + inJoint(B) + inJoint(C));
  EXPECT_TRUE(computeSupportedInertiaByFrame(model, data, A, false).isApprox(expectedA, 1e-12));
  EXPECT_TRUE(computeSupportedInertiaByFrame(model, data, D, false).isApprox(model.frames[D].inertia, 1e-12));
  // A frame of a leaf joint: the subtree adds nothing.
  EXPECT_TRUE(computeSupportedInertiaByFrame(model, data, leaf, true)
                  .isApprox(computeSupportedInertiaByFrame(model, data, leaf, false), 1e-12));
  // With the subtree: the bodies of the children j2 and j3, never the body of j1 itself.
  const SE3 oMA = data.oMi[j1] * model.frames[A].placement;
  const Inertia withSubtree =
      oMA.actInv(data.oMi[j1].act(inJoint(A) + inJoint(B) + inJoint(C)) + data.oMi[j2].act(model.inertias[j2]) +
                 data.oMi[j3].act(model.inertias[j3]));
  EXPECT_TRUE(computeSupportedInertiaByFrame(model, data, A, true).isApprox(withSubtree, 1e-12));
  // At rest the supported force is the weight of the carried inertia plus what the children transmit.
  const Inertia IA = computeSupportedInertiaByFrame(model, data, A, false);
  const Motion g = oMA.actInv(model.gravity);
  const Force children = data.liMi[j2].act(data.f[j2]) + data.liMi[j3].act(data.f[j3]);
  EXPECT_TRUE(computeSupportedForceByFrame(model, data, A).isApprox(IA * (-g) + model.frames[A].placement.actInv(children), 1e-9));
  // A frame carrying nothing on a leaf joint supports no force.
  model.frames[leaf].inertia = Inertia::Zero();
  EXPECT_TRUE(computeSupportedForceByFrame(model, data, leaf).toVector().isZero(1e-12));
}

TEST(Frames, SupportedQuantitiesRefuseBadIndexesAndForeignData) {
  Model model, other;
  buildModels::manipulator(model);
  buildModels::humanoid(other);
  Data data(model), foreign(other);
  const FrameIndex missing = static_cast<FrameIndex>(model.nframes);
  EXPECT_THROW(computeSupportedInertiaByFrame(model, data, missing, false), std::invalid_argument);
  EXPECT_THROW(computeSupportedForceByFrame(model, data, missing), std::invalid_argument);
  EXPECT_THROW(computeSupportedInertiaByFrame(model, foreign, 1, true), std::invalid_argument);
  EXPECT_THROW(computeSupportedForceByFrame(model, foreign, 1), std::invalid_argument);
  Data::Matrix6x dJ(6, model.nv), wrong(6, model.nv + 1);
  EXPECT_THROW(getFrameJacobianTimeVariation(model, data, missing, LOCAL, dJ), std::invalid_argument);
  EXPECT_THROW(getFrameJacobianTimeVariation(model, data, FrameIndex(1), LOCAL, wrong), std::invalid_argument);
  EXPECT_THROW(frameJacobianTimeVariation(model, data, Eigen::VectorXd::Zero(model.nq).eval(),
                                          Eigen::VectorXd::Zero(model.nv).eval(), missing, LOCAL, dJ),
               std::invalid_argument);
}

}  // namespace algorithm_frames_tests
