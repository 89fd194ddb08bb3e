// Joint Jacobians against first principles, over the sample models and one chain per joint kind: each column
// against the central difference of the joint placement along that tangent direction, J·v against the
// joint velocity in each reference frame, and the one-joint computation against the full one. The time
// variations against central differences of the Jacobians along the motion, and J·a + dJ·v against the
// joint acceleration in each reference frame.
#include <gtest/gtest.h>

#include <functional>

#include "tests/cpp/velkor/algorithm-test-models.hpp"
#include "velkor/algorithm/jacobian.hpp"

namespace algorithm_jacobian_tests {

using namespace velkor;
using velkor::testing::integrate;
using velkor::testing::randomConfiguration;
using velkor::testing::testModels;
typedef Eigen::Matrix<double, 6, 1> Vector6;

// Central differences lose about kStep² = 1e-12 to truncation and about 1e-16 / 1e-6 = 1e-10 to
// rounding, for values near one. Both stay well below kTol, so a smaller step would raise the
// rounding error without making the checks stricter.
const double kStep = 1e-6;
const double kTol = 1e-6;
const ReferenceFrame kFrames[] = {WORLD, LOCAL, LOCAL_WORLD_ALIGNED};

// The tolerance is absolute for small b and relative for large b: about 1e-6 when b is zero, about
// 1e-4 when its norm is 100. Zero Jacobians can therefore be compared without dividing by a zero
// norm.
bool near(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b) { return (a - b).norm() <= kTol * (1 + b.norm()); }

TEST(JacobianJoint, ColumnsAreTheDerivativesOfThePlacement) {
  for (const auto& c : testModels()) {
    const Model& model = c.model;
    // data stays at q as the base point, while moved is overwritten by each perturbed evaluation.
    // Sharing one object would shift the base under the difference.
    Data data(model), moved(model);
    const Eigen::VectorXd q = randomConfiguration(model);
    computeJointJacobians(model, data, q);
    // J starts uninitialised and is reused from joint to joint, yet near compares all nv columns.
    // The getter must therefore also write the zero columns of joints that do not move joint i.
    Data::Matrix6x J(6, model.nv);
    for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i) {
      getJointJacobian(model, data, i, LOCAL, J);
      Data::Matrix6x expected(6, model.nv);
      for (int k = 0; k < model.nv; ++k) {
        auto logAt = [&](double t) {
          forwardKinematics(model, moved, integrate(model, q, t * Eigen::VectorXd::Unit(model.nv, k)));
          // The placement at q is factored out on the left, so the logarithm is a displacement
          // seen from joint i itself. That is why the result is compared with the LOCAL Jacobian.
          return log6(data.oMi[i].actInv(moved.oMi[i])).toVector();
        };
        // logAt(0) is zero, and the even terms in t cancel between the two sides, which leaves the
        // first derivative with a second-order error.
        expected.col(k) = (logAt(kStep) - logAt(-kStep)) / (2 * kStep);
      }
      EXPECT_TRUE(near(J, expected)) << c.name << " joint " << i;
    }
  }
}

TEST(JacobianJoint, TimesVelocityIsTheJointVelocityInEachFrame) {
  for (const auto& c : testModels()) {
    const Model& model = c.model;
    Data data(model), single(model);
    const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv);
    forwardKinematics(model, data, q, v);
    // This overload takes no q: it works from the placements that forwardKinematics has just
    // stored in data, so the two calls cannot be swapped.
    computeJointJacobians(model, data);
    Data::Matrix6x J(6, model.nv), Jlocal(6, model.nv);
    for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i) {
      for (const ReferenceFrame rf : kFrames) {
        getJointJacobian(model, data, i, rf, J);
        EXPECT_TRUE(near(J * v, getVelocity(model, data, i, rf).toVector())) << c.name << " joint " << i << " frame " << rf;
      }
      getJointJacobian(model, data, i, LOCAL, J);
      // The one-joint computation gets its own Data, so it cannot pass by reading results that the
      // full computation left behind. Jlocal still holds the previous joint's columns, and stale
      // entries would show up in the comparison.
      computeJointJacobian(model, single, q, i, Jlocal);
      EXPECT_TRUE(near(Jlocal, J)) << c.name << " joint " << i;
    }
  }
}

TEST(JacobianJoint, RefusesWrongSizesAndJointIndexes) {
  Model model;
  buildModels::manipulator(model);
  Data data(model);
  Data::Matrix6x J(6, model.nv), wrong(6, model.nv + 1);
  const Eigen::VectorXd q = Eigen::VectorXd::Zero(model.nq);
  // The Jacobians are filled first, so the getter calls below are refused for their arguments and
  // not for data that was never computed.
  computeJointJacobians(model, data, q);
  EXPECT_THROW(getJointJacobian(model, data, 1, LOCAL, wrong), std::invalid_argument);
  // Joint indexes run from 0, the universe, to njoints - 1, so njoints is the first index out of
  // range.
  EXPECT_THROW(getJointJacobian(model, data, static_cast<JointIndex>(model.njoints), LOCAL, J), std::invalid_argument);
  EXPECT_THROW(computeJointJacobian(model, data, Eigen::VectorXd::Zero(model.nq + 1).eval(), 1, J), std::invalid_argument);
  EXPECT_THROW(computeJointJacobians(model, data, Eigen::VectorXd::Zero(model.nq + 1).eval()), std::invalid_argument);
}

// Central difference of f along q(t) = q moved by t v.
Eigen::MatrixXd alongMotion(const Model& model, const Eigen::VectorXd& q, const Eigen::VectorXd& v,
                            const std::function<Eigen::MatrixXd(const Eigen::VectorXd&)>& f) {
  // f runs twice and must return an independent matrix each time. The callers' lambdas write into
  // shared buffers, so a result that referred to them would make both sides equal and the
  // difference zero.
  return (f(integrate(model, q, kStep * v)) - f(integrate(model, q, -kStep * v))) / (2 * kStep);
}

TEST(JacobianTimeVariation, IsTheDerivativeOfTheJacobiansAlongTheMotion) {
  for (const auto& c : testModels()) {
    const Model& model = c.model;
    Data data(model), moved(model);
    const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv);
    // The returned matrix is kept as a copy and then compared with data.dJ, so the return value
    // and the stored member are both held to the same result.
    const Data::Matrix6x dJ = computeJointJacobiansTimeVariation(model, data, q, v);
    EXPECT_TRUE(near(dJ, data.dJ)) << c.name;
    // The full Jacobian (one column per extended coordinate, world frame).
    const Eigen::MatrixXd expected = alongMotion(model, q, v, [&](const Eigen::VectorXd& qt) {
      return Eigen::MatrixXd(computeJointJacobians(model, moved, qt));
    });
    EXPECT_TRUE(near(data.dJ, expected)) << c.name;
    // It also leaves the Jacobian and the velocities of (q, v).
    Data reference(model);
    forwardKinematics(model, reference, q, v);
    computeJointJacobians(model, reference);
    EXPECT_TRUE(near(data.J, reference.J)) << c.name;
    // Each joint's Jacobian in each reference frame.
    Data::Matrix6x dJi(6, model.nv), Ji(6, model.nv);
    for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i)
      for (const ReferenceFrame rf : kFrames) {
        getJointJacobianTimeVariation(model, data, i, rf, dJi);
        const Eigen::MatrixXd expectedi = alongMotion(model, q, v, [&](const Eigen::VectorXd& qt) {
          computeJointJacobians(model, moved, qt);
          // The Jacobian is read in the frame of the displaced configuration, not the one at q.
          // For LOCAL the axes move with t, so the difference includes the change of the frame
          // itself.
          getJointJacobian(model, moved, i, rf, Ji);
          return Eigen::MatrixXd(Ji);
        });
        EXPECT_TRUE(near(dJi, expectedi)) << c.name << " joint " << i << " frame " << rf;
      }
  }
}

TEST(JacobianTimeVariation, CompletesTheAccelerations) {
  // v_rf = J_rf v, so its derivative J_rf a + dJ_rf v is the spatial acceleration in LOCAL and WORLD and the
  // classical acceleration in LOCAL_WORLD_ALIGNED.
  for (const auto& c : testModels()) {
    const Model& model = c.model;
    Data data(model), kin(model);
    const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv),
                          a = Eigen::VectorXd::Random(model.nv);
    computeJointJacobiansTimeVariation(model, data, q, v);
    // The accelerations come from a separate Data, so the expected side does not depend on
    // anything computeJointJacobiansTimeVariation wrote.
    forwardKinematics(model, kin, q, v, a);
    Data::Matrix6x J(6, model.nv), dJ(6, model.nv);
    for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i)
      for (const ReferenceFrame rf : kFrames) {
        // No computeJointJacobians call precedes this: J is read from what
        // computeJointJacobiansTimeVariation left in data.
        getJointJacobian(model, data, i, rf, J);
        getJointJacobianTimeVariation(model, data, i, rf, dJ);
        // The origin of LOCAL_WORLD_ALIGNED travels with the joint, so differentiating its linear
        // velocity gives the acceleration of a material point. This differs from the spatial
        // acceleration by the cross product of angular and linear velocity.
        const Vector6 expected = rf == LOCAL_WORLD_ALIGNED ? getClassicalAcceleration(model, kin, i, rf).toVector()
                                                           : getAcceleration(model, kin, i, rf).toVector();
        EXPECT_TRUE(near(J * a + dJ * v, expected)) << c.name << " joint " << i << " frame " << rf;
      }
  }
}

TEST(JacobianTimeVariation, RefusesWrongSizesAndJointIndexes) {
  Model model;
  buildModels::manipulator(model);
  Data data(model);
  Data::Matrix6x dJ(6, model.nv), wrong(6, model.nv + 1);
  const Eigen::VectorXd q = Eigen::VectorXd::Zero(model.nq), v = Eigen::VectorXd::Zero(model.nv);
  EXPECT_THROW(computeJointJacobiansTimeVariation(model, data, Eigen::VectorXd::Zero(model.nq + 1).eval(), v),
               std::invalid_argument);
  EXPECT_THROW(computeJointJacobiansTimeVariation(model, data, q, Eigen::VectorXd::Zero(model.nv + 1).eval()),
               std::invalid_argument);
  // The two refused calls above give no results to read, so a valid call fills data before the
  // getter's own argument checks are tried.
  computeJointJacobiansTimeVariation(model, data, q, v);
  EXPECT_THROW(getJointJacobianTimeVariation(model, data, 1, LOCAL, wrong), std::invalid_argument);
  EXPECT_THROW(getJointJacobianTimeVariation(model, data, static_cast<JointIndex>(model.njoints), LOCAL, dJ),
               std::invalid_argument);
}

}  // namespace algorithm_jacobian_tests
