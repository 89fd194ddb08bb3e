// Mass and centre of mass against first principles, over the sample models and one chain per joint kind:
// masses and centres against sums computed here, the velocity and acceleration of the centre against central
// differences, and Jcom·v against the derivative of the centre along v.
#include <gtest/gtest.h>

#include <functional>

#include "tests/cpp/velkor/algorithm-test-models.hpp"
#include "velkor/algorithm/center-of-mass.hpp"

namespace algorithm_center_of_mass_tests {

using namespace velkor;
using velkor::testing::integrate;
using velkor::testing::randomConfiguration;
using velkor::testing::testModels;
using Eigen::Vector3d;

// A central difference has a truncation error of the order of the step squared, about 1e-12, and a
// rounding error of about 1e-16 / 1e-6 = 1e-10 for values near one. A much smaller step would let
// the rounding error grow past the tolerance.
const double kStep = 1e-6;
const double kTol = 1e-6;

// Both vectors must have the same length, as no size check precedes the subtraction. The tolerance
// grows with b: a norm of 9 allows a difference of 1e-5.
bool near(const Eigen::VectorXd& a, const Eigen::VectorXd& b) { return (a - b).norm() <= kTol * (1 + b.norm()); }
// Sampling on both sides of zero cancels the even terms of f. For f(t) = t * t the result is
// exactly 0, where a one-sided difference would give 1e-6.
Vector3d derivative(const std::function<Vector3d(double)>& f) { return (f(kStep) - f(-kStep)) / (2 * kStep); }

TEST(CenterOfMass, MassesAndCentresAreWeightedSums) {
  for (const auto& c : testModels()) {
    const Model& model = c.model;
    Data data(model), total(model);
    const Eigen::VectorXd q = randomConfiguration(model);
    centerOfMass(model, data, q);
    // With false the subtree centres are not asked for, so only com[0] of total is compared below.
    centerOfMass(model, total, q, false);
    double modelMass = 0;
    Vector3d modelMoment = Vector3d::Zero();
    // Joint 0 is skipped because it carries no body of its own. The model sums add each body once;
    // adding up subtree sums instead would count a body once for every ancestor.
    for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i) {
      double mass = 0;
      Vector3d moment = Vector3d::Zero();
      for (const JointIndex j : model.subtrees[i]) {
        mass += model.inertias[j].mass();
        // The lever is given in the joint frame and oMi[j] takes it to the world frame, so the
        // subtree centres are expected in world coordinates.
        moment += model.inertias[j].mass() * (data.oMi[j] * model.inertias[j].lever());
      }
      EXPECT_NEAR(data.mass[i], mass, 1e-12) << c.name << " joint " << i;
      // The division needs every subtree to have some mass; a massless one would give 0 / 0, and
      // near is false for NaN.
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
    // Subtree masses do not depend on the configuration, so a fresh Data without any kinematics is
    // enough.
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
    // level reaches the same result in two steps: the kinematics are stored first, then
    // centerOfMass reads them up to the acceleration level without being given q, v or a.
    forwardKinematics(model, level, q, v, a);
    centerOfMass(model, level, ACCELERATION);
    for (JointIndex i = 0; i < static_cast<JointIndex>(model.njoints); ++i) {
      // Both samples of a difference are computed in the same moved, the second overwriting the
      // first. This works because the lambda returns the centre by value.
      const Vector3d vcom = derivative([&](double t) {
        centerOfMass(model, moved, integrate(model, q, t * v));
        return moved.com[i];
      });
      // Along q(t) = q + t v + t^2/2 a the velocity is v + t a.
      const Vector3d acom = derivative([&](double t) {
        // For joints with rotations v + t a is the velocity of this path only up to terms of
        // second order in t, which do not affect a derivative at t = 0.
        centerOfMass(model, moved, integrate(model, q, t * v + 0.5 * t * t * a), (v + t * a).eval());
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
    // Jcom refers to storage in data, so the differences below use a separate moved and leave it
    // intact.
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
  // One vector serves for q, v and a in turn: nq + 1 entries are too many for a configuration and
  // also for a tangent vector, as nv does not exceed nq. The arguments before the wrong one are
  // valid in each call.
  const Eigen::VectorXd wrong = Eigen::VectorXd::Zero(model.nq + 1);
  EXPECT_THROW(centerOfMass(model, data, wrong), std::invalid_argument);
  EXPECT_THROW(centerOfMass(model, data, q, wrong), std::invalid_argument);
  EXPECT_THROW(centerOfMass(model, data, q, v, wrong), std::invalid_argument);
  EXPECT_THROW(jacobianCenterOfMass(model, data, wrong), std::invalid_argument);
}

// Gives the reference Jacobian of the centre of the subtree at root, one column at a time. Column
// k is the derivative of that centre when only velocity coordinate k is one. The step goes through
// integrate and not through an entry of q, because columns count nv tangent directions, and q may
// have more entries than that.
Data::Matrix3x subtreeJacobianByDifferences(const Model& model, const Eigen::VectorXd& q, JointIndex root) {
  Data moved(model);
  Data::Matrix3x J(3, model.nv);
  for (int k = 0; k < model.nv; ++k) {
    const Eigen::VectorXd e = Eigen::VectorXd::Unit(model.nv, k);
    J.col(k) = derivative([&](double t) {
      centerOfMass(model, moved, integrate(model, q, t * e));
      return moved.com[root];
    });
  }
  return J;
}

TEST(CenterOfMass, JacobianFromStoredPlacementsMatchesTheOneAtQ) {
  for (const auto& c : testModels()) {
    const Model& model = c.model;
    Data data(model), reference(model), moments(model);
    const Eigen::VectorXd q = randomConfiguration(model);
    jacobianCenterOfMass(model, reference, q);
    // The overload under test takes no q and reads the joint placements, so they have to be stored
    // in data beforehand.
    forwardKinematics(model, data, q);
    data.Jcom.setRandom();  // every output is reset before it is summed
    const Data::Matrix3x& Jcom = jacobianCenterOfMass(model, data, true);
    // The result is a reference to data.Jcom itself, so a later call on the same data changes what
    // the caller holds.
    EXPECT_EQ(&Jcom, &data.Jcom);
    EXPECT_TRUE(Jcom.isApprox(reference.Jcom, 1e-10) || model.nv == 0) << c.name;
    Data joints(model);
    // The joint Jacobian data.J is filled by the same call and must agree with the separate
    // algorithm.
    EXPECT_TRUE(data.J.isApprox(computeJointJacobians(model, joints, q), 1e-12)) << c.name;
    // Without subtree centres the entries hold first moments; the model's centre is the same.
    forwardKinematics(model, moments, q);
    jacobianCenterOfMass(model, moments, false);
    EXPECT_TRUE(moments.Jcom.isApprox(reference.Jcom, 1e-10)) << c.name;
    EXPECT_TRUE(near(moments.com[0], reference.com[0])) << c.name;
    for (JointIndex i = 0; i < static_cast<JointIndex>(model.njoints); ++i) {
      EXPECT_NEAR(data.mass[i], reference.mass[i], 1e-12) << c.name << " joint " << i;
      EXPECT_TRUE(near(data.com[i], reference.com[i])) << c.name << " joint " << i;
      // A first moment is mass times centre: a subtree of mass 2 centred at (1, 0, 0) stores (2,
      // 0, 0). Joint 0 is left out because its entry is divided by the mass in either mode, as
      // checked just above.
      if (i > 0) {
        EXPECT_TRUE(near(moments.com[i], reference.mass[i] * reference.com[i])) << c.name << " joint " << i;
      }
    }
    // A second call on the same data gives the same result.
    const Data::Matrix3x first = data.Jcom;
    jacobianCenterOfMass(model, data, true);
    EXPECT_TRUE(data.Jcom == first) << c.name;
  }
}

TEST(CenterOfMass, OneRevoluteJointColumnIsTangentToTheCircle) {
  // A body of mass m on a revolute joint: the centre c turns about the axis W through p, at velocity W x (c - p).
  const JointModel kinds[] = {JointModelRX(), JointModelRY(), JointModelRZ(),
                              JointModelRevoluteUnaligned(Vector3d(1, 2, -0.5).normalized())};
  for (const JointModel& kind : kinds) {
    Model model;
    const JointIndex j = model.addJoint(0, kind, SE3::Random(), "joint");
    model.appendBodyToJoint(j, Inertia::Random(), SE3::Identity());
    Data data(model);
    forwardKinematics(model, data, Eigen::VectorXd(Eigen::VectorXd::Random(1)));
    jacobianCenterOfMass(model, data);
    // A column of J has its linear part in the first three rows and its angular part in the last
    // three, in world axes, so the tail is the joint axis. For W = (0, 0, 1) and c - p = (2, 0, 0)
    // the expected column is (0, 2, 0).
    const Vector3d W = data.J.col(0).tail<3>(), p = data.oMi[j].translation();
    EXPECT_TRUE(near(data.Jcom.col(0), W.cross(data.com[0] - p)));
    EXPECT_NEAR(W.norm(), 1.0, 1e-12);
  }
}

// Checks three ways to the same Jacobian for every root: from q, from stored placements, and read
// from the results of jacobianCenterOfMass. The first is held against finite differences, the
// other two against the first.
TEST(CenterOfMass, SubtreeJacobiansAreDerivativesOfTheSubtreeCentres) {
  for (const auto& c : testModels()) {
    const Model& model = c.model;
    const Eigen::VectorXd q = randomConfiguration(model);
    for (JointIndex root = 0; root < static_cast<JointIndex>(model.njoints); ++root) {
      Data atQ(model), stored(model), read(model);
      // All three outputs start with random entries, so a column that a function leaves unwritten,
      // for instance that of a joint that does not move the subtree, shows up as a mismatch.
      Data::Matrix3x J1 = Data::Matrix3x::Random(3, model.nv), J2 = J1, J3 = J1;
      jacobianSubtreeCenterOfMass(model, atQ, q, root, J1);
      forwardKinematics(model, stored, q);
      jacobianSubtreeCenterOfMass(model, stored, root, J2);
      // getJacobianSubtreeCenterOfMass computes from what this call leaves in read, so the order
      // of the two is fixed.
      jacobianCenterOfMass(model, read, q);
      getJacobianSubtreeCenterOfMass(model, read, root, J3);
      const Data::Matrix3x expected = subtreeJacobianByDifferences(model, q, root);
      // near takes vectors, so the 3 x nv matrices are viewed as vectors of 3 nv entries without
      // copying.
      EXPECT_TRUE(near(Eigen::Map<const Eigen::VectorXd>(J1.data(), J1.size()),
                       Eigen::Map<const Eigen::VectorXd>(expected.data(), expected.size())))
          << c.name << " root " << root;
      EXPECT_TRUE(J2.isApprox(J1, 1e-12) && J3.isApprox(J1, 1e-12)) << c.name << " root " << root;
      // The subtree of joint 0 is the whole model, whose Jacobian is Jcom.
      if (root == 0) {
        EXPECT_TRUE(J1.isApprox(read.Jcom, 1e-12)) << c.name;
      }
    }
  }
}

TEST(CenterOfMass, MasslessModelsHaveAStillCentreAtTheOrigin) {
  // This model has no joint besides the root, so nv is 0 and its Jacobians have no columns. The
  // other has two joints of one degree of freedom each but no mass, so nv is 2.
  Model rootOnly;
  Model massless;
  const JointIndex j = massless.addJoint(0, JointModelRY(), SE3::Random(), "joint");
  massless.appendBodyToJoint(j, Inertia::Zero(), SE3::Random());
  massless.addJoint(j, JointModelPX(), SE3::Random(), "child");
  for (const Model* model : {&rootOnly, &massless}) {
    Data data(*model);
    const Eigen::VectorXd q = Eigen::VectorXd::Random(model->nq);
    forwardKinematics(*model, data, q);
    const Data::Matrix3x& Jcom = jacobianCenterOfMass(*model, data, true);
    EXPECT_EQ(Jcom.cols(), model->nv);
    // A precision of 0 asks for exact zeros. Dividing a zero moment by a zero mass would give NaN,
    // which fails here and in the allFinite check of the single joints below.
    EXPECT_TRUE(Jcom.isZero(0) && data.com[0].isZero(0));
    for (JointIndex i = 0; i < static_cast<JointIndex>(model->njoints); ++i) EXPECT_TRUE(data.com[i].allFinite());
    EXPECT_TRUE(jacobianCenterOfMass(*model, data, q).isZero(0));
    // Starting from ones shows that the zeros are written by the function and were not there
    // before.
    Data::Matrix3x J = Data::Matrix3x::Ones(3, model->nv);
    jacobianSubtreeCenterOfMass(*model, data, q, 0, J);
    EXPECT_TRUE(J.isZero(0));
  }
}

TEST(CenterOfMass, SubtreeJacobianRefusesBadArguments) {
  Model model;
  buildModels::manipulator(model);
  Data data(model);
  const Eigen::VectorXd q = Eigen::VectorXd::Zero(model.nq);
  Data::Matrix3x J(3, model.nv), wrong(3, model.nv + 1);
  // Valid joints run from 0 to njoints - 1, so njoints is the first index out of range.
  EXPECT_THROW(jacobianSubtreeCenterOfMass(model, data, q, static_cast<JointIndex>(model.njoints), J),
               std::invalid_argument);
  EXPECT_THROW(jacobianSubtreeCenterOfMass(model, data, static_cast<JointIndex>(model.njoints), J),
               std::invalid_argument);
  // The value -1 cast to the index type names no joint either; for an unsigned type it wraps to
  // the largest value. The next call has a valid index and one column too many.
  EXPECT_THROW(getJacobianSubtreeCenterOfMass(model, data, static_cast<JointIndex>(-1), J), std::invalid_argument);
  EXPECT_THROW(getJacobianSubtreeCenterOfMass(model, data, 1, wrong), std::invalid_argument);
  EXPECT_THROW(jacobianSubtreeCenterOfMass(model, data, Eigen::VectorXd::Zero(model.nq + 1).eval(), 1, J),
               std::invalid_argument);
}

TEST(CenterOfMass, JacobianFromStoredPlacementsRefusesAJointDataOfAnotherKind) {
  Model model;
  buildModels::manipulator(model);
  Data data(model);
  forwardKinematics(model, data, Eigen::VectorXd(Eigen::VectorXd::Zero(model.nq)));
  // The joint data is exchanged only after forwardKinematics, which needs data of the right kind
  // itself. The Jacobian then asks the variant for the type that belongs to the joint model, finds
  // the prismatic one, and boost::get throws bad_get.
  data.joints[2] = JointData(JointDataPX());
  EXPECT_THROW(jacobianCenterOfMass(model, data, true), boost::bad_get);
}

}  // namespace algorithm_center_of_mass_tests
