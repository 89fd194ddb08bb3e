// The readers against a model built by hand: the arm of models/arm in URDF, SDF and MJCF; mimic joints
// reported out of order; the root joint; a failed read leaves the caller's model as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "velkor/parsers/mjcf.hpp"
#include "velkor/parsers/sdf.hpp"
#include "velkor/parsers/urdf.hpp"

namespace readers_tests {

using namespace velkor;
typedef Eigen::VectorXd V;
const std::string kArm = std::string(VELKOR_MODELS_DIR) + "/arm/arm";
const double inf = std::numeric_limits<double>::infinity();

Eigen::Matrix3d rotX(double a) { return Eigen::AngleAxisd(a, Eigen::Vector3d::UnitX()).toRotationMatrix(); }
Eigen::Matrix3d rotY(double a) { return Eigen::AngleAxisd(a, Eigen::Vector3d::UnitY()).toRotationMatrix(); }
SE3 at(double x, double y, double z) { return SE3(Eigen::Matrix3d::Identity(), Eigen::Vector3d(x, y, z)); }
Inertia diag(double m, const Eigen::Vector3d& c, double a, double b, double d) {
  return Inertia(m, c, Eigen::Matrix3d(Eigen::Vector3d(a, b, d).asDiagonal()));
}
V one(double x) { return V::Constant(1, x); }

/// The arm written by hand; `effort_and_velocity` false for MJCF, which has neither; `fixed_name` is the name
/// of the tool's fixed-joint frame (the joint's in URDF and SDF, the body's in MJCF).
Model handArm(bool effort_and_velocity, const std::string& fixed_name) {
  Model m;
  m.name = "arm";
  m.addFrame(Frame("base", 0, 0, SE3::Identity(), BODY, diag(2, {0, 0, 0.05}, 0.01, 0.02, 0.03)), true);
  auto e = [&](double x) { return one(effort_and_velocity ? x : inf); };
  const JointIndex j1 = m.addJoint(0, JointModelRZ(), at(0, 0, 0.1), "j1_shoulder", e(10), e(2), one(-1.5),
                                   one(1.5), one(0.2), one(0.1));
  FrameIndex f = m.addJointFrame(j1, 1);
  Eigen::Matrix3d Iu;
  Iu << 0.01, 0.001, 0, 0.001, 0.02, 0, 0, 0, 0.005;
  m.appendBodyToJoint(j1, Inertia(1, Eigen::Vector3d(0, 0, 0.2), Eigen::Matrix3d(rotX(0.1) * Iu * rotX(0.1).transpose())));
  f = m.addBodyFrame("upper", j1, SE3::Identity(), static_cast<int>(f));
  const JointIndex j2 = m.addJoint(j1, JointModelRevoluteUnaligned(0, 1, 1), SE3(rotY(0.5), Eigen::Vector3d(0, 0, 0.4)),
                                   "j2_elbow", e(5), e(3), one(-2), one(2), one(0), one(0));
  f = m.addJointFrame(j2, static_cast<int>(f));
  m.appendBodyToJoint(j2, diag(0.5, {0.1, 0, 0}, 0.001, 0.002, 0.003));
  f = m.addBodyFrame("fore", j2, SE3::Identity(), static_cast<int>(f));
  const JointIndex j3 = m.addJoint(j2, JointModelPX(), at(0.2, 0, 0), "j3_slide", e(20), e(0.5), one(0), one(0.1),
                                   one(0), one(0));
  f = m.addJointFrame(j3, static_cast<int>(f));
  m.appendBodyToJoint(j3, diag(0.2, {0, 0, 0}, 1e-4, 1e-4, 2e-4));
  f = m.addBodyFrame("slider", j3, SE3::Identity(), static_cast<int>(f));
  const FrameIndex k = m.addFrame(Frame(fixed_name, j3, f, at(0.05, 0, 0), FIXED_JOINT, diag(0.1, {0, 0, 0}, 1e-4, 1e-4, 1e-4)), true);
  m.addBodyFrame("tool", j3, at(0.05, 0, 0), static_cast<int>(k));
  return m;
}

void expectModelsNear(const Model& expected, const Model& actual, const std::string& label) {
  const double tol = 1e-12;
  EXPECT_EQ(expected.name, actual.name) << label;
  ASSERT_EQ(expected.njoints, actual.njoints) << label;
  ASSERT_EQ(expected.nframes, actual.nframes) << label;
  EXPECT_EQ(expected.names, actual.names) << label;
  EXPECT_EQ(expected.parents, actual.parents) << label;
  for (int i = 0; i < expected.njoints; ++i) {
    EXPECT_EQ(expected.joints[i].shortname(), actual.joints[i].shortname()) << label << " joint " << i;
    EXPECT_TRUE(expected.jointPlacements[i].isApprox(actual.jointPlacements[i], tol)) << label << " joint " << i;
    EXPECT_TRUE(expected.inertias[i].matrix().isApprox(actual.inertias[i].matrix(), tol)) << label << " joint " << i;
  }
  if (expected.joints[2].shortname() == "JointModelRevoluteUnaligned") {
    EXPECT_TRUE(boost::get<JointModelRevoluteUnaligned>(expected.joints[2].toVariant()).axis.isApprox(
        boost::get<JointModelRevoluteUnaligned>(actual.joints[2].toVariant()).axis, tol)) << label;
  }
  EXPECT_EQ(expected.lowerPositionLimit, actual.lowerPositionLimit) << label;
  EXPECT_EQ(expected.upperPositionLimit, actual.upperPositionLimit) << label;
  EXPECT_EQ(expected.effortLimit, actual.effortLimit) << label;
  EXPECT_EQ(expected.velocityLimit, actual.velocityLimit) << label;
  EXPECT_EQ(expected.friction, actual.friction) << label;
  EXPECT_EQ(expected.damping, actual.damping) << label;
  for (int f = 0; f < expected.nframes; ++f) {
    const Frame &a = expected.frames[f], &b = actual.frames[f];
    EXPECT_EQ(a.name, b.name) << label << " frame " << f;
    EXPECT_EQ(a.type, b.type) << label << " frame " << f;
    EXPECT_EQ(a.parentJoint, b.parentJoint) << label << " frame " << f;
    EXPECT_EQ(a.parentFrame, b.parentFrame) << label << " frame " << f;
    EXPECT_TRUE(a.placement.isApprox(b.placement, tol)) << label << " frame " << f;
  }
}

TEST(Readers, ArmInEveryFormatEqualsTheHandBuiltArm) {
  Model urdf_model, sdf_model, mjcf_model;
  urdf::buildModel(kArm + ".urdf", urdf_model);
  expectModelsNear(handArm(true, "j4_tool"), urdf_model, "URDF");

  RigidConstraintModelVector constraints;
  std::string root;
  sdf::buildModel(kArm + ".sdf", sdf_model, constraints, root);
  EXPECT_EQ(root, "base");
  EXPECT_TRUE(constraints.empty());
  expectModelsNear(handArm(true, "j4_tool"), sdf_model, "SDF");

  mjcf::buildModel(kArm + ".xml", mjcf_model, constraints);
  expectModelsNear(handArm(false, "tool"), mjcf_model, "MJCF");
}

TEST(Readers, RootJointCarriesTheArm) {
  Model model;
  urdf::buildModel(kArm + ".urdf", JointModelFreeFlyer(), "float", model);
  ASSERT_EQ(model.njoints, 5);
  EXPECT_EQ(model.names[1], "float");
  EXPECT_EQ(model.nq, 10);
  EXPECT_NEAR(model.inertias[1].mass(), 2.0, 1e-15);
  EXPECT_EQ(model.parents[2], 1u);
}

TEST(Readers, MimicJointListedBeforeItsDriverIsPlacedAfterIt) {
  // urdfdom orders a link's child joints by name: "a_follower" comes before "b_driver".
  const std::string xml = R"(<robot name="grip">
    <link name="palm"/><link name="left"/><link name="right"/>
    <joint name="b_driver" type="prismatic"><parent link="palm"/><child link="left"/><axis xyz="0 1 0"/>
      <limit lower="0" upper="0.04" effort="1" velocity="1"/></joint>
    <joint name="a_follower" type="prismatic"><parent link="palm"/><child link="right"/><axis xyz="0 -1 0"/>
      <limit lower="0" upper="0.04" effort="1" velocity="1"/><mimic joint="b_driver" multiplier="1" offset="0"/></joint>
  </robot>)";
  Model plain, mimic;
  urdf::buildModelFromXML(xml, plain, false);
  EXPECT_EQ(plain.names, (std::vector<std::string>{"universe", "a_follower", "b_driver"}));
  EXPECT_EQ(plain.nq, 2);
  urdf::buildModelFromXML(xml, mimic, true);
  EXPECT_EQ(mimic.names, (std::vector<std::string>{"universe", "b_driver", "a_follower"}));
  EXPECT_EQ(mimic.joints[2].shortname(), "JointModelMimic");
  EXPECT_EQ(mimic.nq, 1);
}

TEST(Readers, FailedReadLeavesTheModelAsItWas) {
  Model model;
  urdf::buildModel(kArm + ".urdf", model);
  const Model before = model;
  // A second arm under the same names: the first joint is added, then the root joint name clashes.
  EXPECT_THROW(urdf::buildModel(kArm + ".urdf", JointModelFreeFlyer(), "j1_shoulder", model), std::invalid_argument);
  EXPECT_TRUE(model == before);
  EXPECT_THROW(urdf::buildModelFromXML("<robot name='r'><link name='a'/>", model), std::invalid_argument);
  EXPECT_TRUE(model == before);
}

}  // namespace readers_tests
