// Regressors of the inertial parameters: each regressor times the stacked dynamic parameters of the bodies
// gives back the quantity it linearises (a body's force, the joint torques, the energies, the centre of mass),
// computed independently; over every kind and sample model, and mimic models for the joint torques.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "tests/cpp/velkor/dynamics-test-models.hpp"
#include "velkor/algorithm/center-of-mass.hpp"
#include "velkor/algorithm/crba.hpp"
#include "velkor/algorithm/kinematics.hpp"
#include "velkor/algorithm/regressor.hpp"
#include "velkor/algorithm/rnea.hpp"

namespace algorithm_regressor_tests {

using namespace velkor;
using velkor::dynamics_testing::dynamicsTestModels;
using velkor::dynamics_testing::mimicTestPairs;
using velkor::dynamics_testing::randomBody;
using velkor::dynamics_testing::randomConfiguration;

/// The dynamic parameters of the bodies of joints 1 to njoints - 1, stacked.
Eigen::VectorXd stackedParameters(const Model& model) {
  // Joint 0 has no block, so the ten parameters of joint i start at row 10 (i - 1): joint 1 fills
  // rows 0 to 9, joint 3 rows 20 to 29. The regressor columns must follow the same order for the
  // products below to make sense.
  Eigen::VectorXd pi(10 * (model.njoints - 1));
  for (JointIndex i = 1; i < JointIndex(model.njoints); ++i)
    pi.segment<10>(10 * (i - 1)) = model.inertias[i].toDynamicParameters();
  return pi;
}

TEST(BodyRegressor, LinearInTheDynamicParameters) {
  std::srand(21);
  for (int trial = 0; trial < 20; ++trial) {
    const Inertia I = trial == 0 ? Inertia::Identity() : randomBody();
    const Motion v = trial == 1 ? Motion::Zero() : Motion::Random(), a = Motion::Random();
    const Eigen::Matrix<double, 6, 10> Y = bodyRegressor(v, a);
    const Force expected = I * a + v.cross(I * v);
    EXPECT_TRUE((Y * I.toDynamicParameters()).isApprox(expected.toVector(), 1e-12)) << "trial " << trial;
  }
}

TEST(BodyRegressor, JointAndFrameBodiesAfterRnea) {
  // Eigen's Random draws from std::rand, so a fixed seed repeats the same states from run to run.
  std::srand(22);
  for (const auto& named : dynamicsTestModels()) {
    Model model = named.model;
    // The frame is added to a copy of the model, and before Data is built from it. It sits on
    // joint 2, so each sample model needs at least two joints besides joint 0.
    const FrameIndex f = model.addBodyFrame("probe", 2, SE3::Random());
    Data data(model);
    const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv),
                          a = Eigen::VectorXd::Random(model.nv);
    // This pass must come first: the joint and frame regressors take no q, v or a, and work from
    // the velocities and the a_gf that rnea leaves in data.
    rnea(model, data, q, v, a);
    for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) {
      const Inertia& I = model.inertias[i];
      const Force expected = I * data.a_gf[i] + data.v[i].cross(I * data.v[i]);
      EXPECT_TRUE((jointBodyRegressor(model, data, i) * I.toDynamicParameters()).isApprox(expected.toVector(), 1e-10))
          << named.name << " joint " << i;
      // The call runs before the comparison, so the stored matrix is the one it has just written;
      // a precision of 0 accepts equal entries only.
      EXPECT_TRUE(data.bodyRegressor.isApprox(jointBodyRegressor(model, data, i), 0.0)) << "stored in data";
    }
    // A body given in the frame: its force, carried into the joint frame, is the force of the same body
    // expressed in the joint frame.
    const Inertia If = randomBody();
    const SE3& X = model.frames[f].placement;
    // Held in a matrix of its own, since the joint regressor called next writes
    // data.bodyRegressor.
    const Eigen::Matrix<double, 6, 10> Yf = frameBodyRegressor(model, data, f);
    const Force inFrame(Eigen::Matrix<double, 6, 1>(Yf * If.toDynamicParameters()));
    const Eigen::Matrix<double, 6, 10> Yj = jointBodyRegressor(model, data, 2);
    // X.act moves the inertia from the frame to joint 2, as it moves the force below, so both
    // sides are compared in the axes of joint 2.
    const Force inJoint(Eigen::Matrix<double, 6, 1>(Yj * X.act(If).toDynamicParameters()));
    EXPECT_TRUE(X.act(inFrame).isApprox(inJoint, 1e-10)) << named.name;
  }
}

TEST(BodyRegressor, RefusesIndexesOutOfRange) {
  Model model;
  buildModels::manipulator(model);
  Data data(model);
  // Indexes start at 0, so njoints and nframes are the first values past the end.
  EXPECT_THROW(jointBodyRegressor(model, data, JointIndex(model.njoints)), std::invalid_argument);
  EXPECT_THROW(frameBodyRegressor(model, data, FrameIndex(model.nframes)), std::invalid_argument);
  // Out of range either way: negative if the index type is signed, its largest value if unsigned.
  EXPECT_THROW(frameBodyRegressor(model, data, FrameIndex(-1)), std::invalid_argument);
}

TEST(JointTorqueRegressor, TimesParametersIsRnea) {
  std::srand(23);
  for (const auto& named : dynamicsTestModels()) {
    const Model& model = named.model;
    Data data(model);
    const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv),
                          a = Eigen::VectorXd::Random(model.nv);
    const Eigen::MatrixXd Y = computeJointTorqueRegressor(model, data, q, v, a);
    ASSERT_EQ(Y.rows(), model.nv);
    ASSERT_EQ(Y.cols(), 10 * (model.njoints - 1));
    // The torque of rnea includes armature times acceleration, which is no body parameter and
    // which the regressor cannot give, so it is taken out first.
    const Eigen::VectorXd tau = rnea(model, data, q, v, a) - model.armature.cwiseProduct(a);
    // The 1 in the bound keeps it usable when tau is near zero; with a norm of 99 it allows an
    // error of 1e-8.
    EXPECT_LE((Y * stackedParameters(model) - tau).norm(), 1e-10 * (1.0 + tau.norm())) << named.name;
  }
  // A mimic model still has ten columns per joint, but one row per independent velocity. Nothing
  // is subtracted for armature here, so the two sides agree only where it adds no torque.
  for (const auto& pair : mimicTestPairs()) {
    Data data(pair.mimic);
    const Eigen::VectorXd q = randomConfiguration(pair.mimic), v = Eigen::VectorXd::Random(pair.mimic.nv),
                          a = Eigen::VectorXd::Random(pair.mimic.nv);
    const Eigen::MatrixXd Y = computeJointTorqueRegressor(pair.mimic, data, q, v, a);
    const Eigen::VectorXd tau = rnea(pair.mimic, data, q, v, a);
    EXPECT_LE((Y * stackedParameters(pair.mimic) - tau).norm(), 1e-10 * (1.0 + tau.norm())) << pair.name << " (mimic)";
  }
}

TEST(EnergyRegressors, TimesParametersAreTheEnergies) {
  std::srand(24);
  for (const auto& named : dynamicsTestModels()) {
    const Model& model = named.model;
    Data data(model);
    const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv);
    const Eigen::VectorXd pi = stackedParameters(model);
    // Kinetic energy from the joint-space inertia (armature excluded).
    crba(model, data, q);
    // Only the upper triangle of data.M is read; the view mirrors it, so that v . M v counts the
    // off-diagonal terms on both sides.
    Eigen::MatrixXd M = data.M.selfadjointView<Eigen::Upper>();
    M.diagonal() -= model.armature;
    const double kinetic = 0.5 * v.dot(M * v);
    const double yk = computeKineticEnergyRegressor(model, data, q, v).dot(pi);
    EXPECT_NEAR(yk, kinetic, 1e-10 * (1.0 + kinetic)) << named.name;
    // Potential energy from the centre of mass of the whole model.
    double mass = 0;
    for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) mass += model.inertias[i].mass();
    const Eigen::Vector3d com = centerOfMass(model, data, q);
    // With gravity (0, 0, -9.81), a mass of 3 and a centre at height 2, this gives -3 * (-19.62) =
    // 58.86: energy grows with height. It can also be negative, hence the absolute value in the
    // bound.
    const double potential = -mass * model.gravity.linear().dot(com);
    const double yp = computePotentialEnergyRegressor(model, data, q).dot(pi);
    EXPECT_NEAR(yp, potential, 1e-10 * (1.0 + std::abs(potential))) << named.name;
    // The centre of mass from the static regressor and (m, m c) of each body.
    Eigen::VectorXd pi4(4 * (model.njoints - 1));
    // The mass and the mass times lever lead each block of ten, so for joint 3 rows 20 to 23 of pi
    // go to rows 8 to 11 of pi4.
    for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) pi4.segment<4>(4 * (i - 1)) = pi.segment<4>(10 * (i - 1));
    const Eigen::Matrix3Xd S = computeStaticRegressor(model, data, q);
    ASSERT_EQ(S.cols(), 4 * (model.njoints - 1));
    // The product is the centre itself, not mass times centre, so the division by the total mass
    // is already within S.
    EXPECT_TRUE((S * pi4).isApprox(com, 1e-10)) << named.name;
  }
}

TEST(Regressors, RefuseWrongSizesAndForeignData) {
  Model model, other;
  buildModels::humanoid(model);
  buildModels::manipulator(other);
  Data data(model), otherData(other);
  const Eigen::VectorXd q = Eigen::VectorXd::Zero(model.nq), v = Eigen::VectorXd::Zero(model.nv);
  const Eigen::VectorXd shortq = Eigen::VectorXd::Zero(model.nq - 1);
  EXPECT_THROW(computeStaticRegressor(model, data, shortq), std::invalid_argument);
  EXPECT_THROW(computeJointTorqueRegressor(model, data, q, v, Eigen::VectorXd(Eigen::VectorXd::Zero(3))),
               std::invalid_argument);
  EXPECT_THROW(computeKineticEnergyRegressor(model, data, q, Eigen::VectorXd(Eigen::VectorXd::Zero(model.nv - 1))),
               std::invalid_argument);
  EXPECT_THROW(computePotentialEnergyRegressor(model, data, shortq), std::invalid_argument);
  // From here the vectors have the right sizes for the model, which leaves the workspace of the
  // other model as the only reason to throw.
  EXPECT_THROW(computeStaticRegressor(model, otherData, q), std::invalid_argument);
  EXPECT_THROW(computeJointTorqueRegressor(model, otherData, q, v, v), std::invalid_argument);
  EXPECT_THROW(computeKineticEnergyRegressor(model, otherData, q, v), std::invalid_argument);
  EXPECT_THROW(computePotentialEnergyRegressor(model, otherData, q), std::invalid_argument);
  // A model without mass has no centre of mass.
  Model massless;
  // A joint with no body appended leaves the total mass at zero. Its configuration has one entry,
  // so the vector of size 1 below is valid and the refusal comes from the mass.
  massless.addJoint(0, JointModelRX(), SE3::Identity(), "j");
  Data masslessData(massless);
  EXPECT_THROW(computeStaticRegressor(massless, masslessData, Eigen::VectorXd::Zero(1).eval()), std::invalid_argument);
}

}  // namespace algorithm_regressor_tests
