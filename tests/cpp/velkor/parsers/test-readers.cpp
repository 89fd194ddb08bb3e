// The readers against a model built by hand: the arm of models/arm in URDF, SDF and MJCF; mimic joints
// reported out of order; the root joint; a failed read leaves the caller's model as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "velkor/parsers/mjcf.hpp"
#include "velkor/parsers/sdf.hpp"
#include "velkor/parsers/urdf.hpp"

namespace readers_tests {

using namespace velkor;
typedef Eigen::VectorXd V;
// A path without extension: each reader test appends .urdf, .sdf or .xml to reach the same arm in
// another format.
const std::string kArm = std::string(VELKOR_MODELS_DIR) + "/arm/arm";
// Stands for "no limit" where a format gives no effort or velocity.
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
  // Joints and frames must be added in the order the readers add them, since expectModelsNear
  // compares by index and not by name.
  Model m;
  m.name = "arm";
  // The base has no movable joint above it, so its inertia belongs to the universe. It counts in
  // the comparison, which starts at joint 0.
  m.addFrame(Frame("base", 0, 0, SE3::Identity(), BODY, diag(2, {0, 0, 0.05}, 0.01, 0.02, 0.03)), true);
  // Wraps the two limits MJCF lacks: e(10) is 10 for URDF and SDF, and infinity for MJCF.
  auto e = [&](double x) { return one(effort_and_velocity ? x : inf); };
  const JointIndex j1 = m.addJoint(0, JointModelRZ(), at(0, 0, 0.1), "j1_shoulder", e(10), e(2), one(-1.5),
                                   one(1.5), one(0.2), one(0.1));
  // The literal 1 is the base frame, right after the universe at 0. From here on f holds the last
  // frame added and becomes the parent of the next, which chains the frames joint, body, joint,
  // body.
  FrameIndex f = m.addJointFrame(j1, 1);
  // The off-diagonal 0.001 and the tilt of 0.1 rad about x make the test sensitive to how a reader
  // turns an inertia given in a rotated inertial frame: R * I * R^T, not R^T * I * R.
  Eigen::Matrix3d Iu;
  Iu << 0.01, 0.001, 0, 0.001, 0.02, 0, 0, 0, 0.015;
  m.appendBodyToJoint(j1, Inertia(1, Eigen::Vector3d(0, 0, 0.2), Eigen::Matrix3d(rotX(0.1) * Iu * rotX(0.1).transpose())));
  f = m.addBodyFrame("upper", j1, SE3::Identity(), static_cast<int>(f));
  // The axis (0, 1, 1) matches no coordinate axis, so this joint exercises the unaligned kind, and
  // the placement is rotated as well, unlike those of the other joints.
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
  // The tool is welded to the slider, so joint 3 carries both bodies: 0.2 + 0.1 = 0.3 of mass. The
  // inertia is given with this frame, and the body frame below adds none, so it is counted once.
  const FrameIndex k = m.addFrame(Frame(fixed_name, j3, f, at(0.05, 0, 0), FIXED_JOINT, diag(0.1, {0, 0, 0}, 1e-4, 1e-4, 1e-4)), true);
  // The placement is again (0.05, 0, 0), because it is measured from joint 3 and not from the
  // fixed frame k.
  m.addBodyFrame("tool", j3, at(0.05, 0, 0), static_cast<int>(k));
  return m;
}

void expectModelsNear(const Model& expected, const Model& actual, const std::string& label) {
  const double tol = 1e-12;
  EXPECT_EQ(expected.name, actual.name) << label;
  // A fatal failure leaves this helper but not the calling test. It is needed here because the
  // loops below index both models with the expected counts.
  ASSERT_EQ(expected.njoints, actual.njoints) << label;
  ASSERT_EQ(expected.nframes, actual.nframes) << label;
  EXPECT_EQ(expected.names, actual.names) << label;
  EXPECT_EQ(expected.parents, actual.parents) << label;
  for (int i = 0; i < expected.njoints; ++i) {
    // The short name tells the kind of joint but not a free axis, which is compared separately
    // below.
    EXPECT_EQ(expected.joints[i].shortname(), actual.joints[i].shortname()) << label << " joint " << i;
    EXPECT_TRUE(expected.jointPlacements[i].isApprox(actual.jointPlacements[i], tol)) << label << " joint " << i;
    EXPECT_TRUE(expected.inertias[i].matrix().isApprox(actual.inertias[i].matrix(), tol)) << label << " joint " << i;
  }
  // Joint 2 is the elbow. boost::get throws if the actual joint is of another kind.
  if (expected.joints[2].shortname() == "JointModelRevoluteUnaligned") {
    EXPECT_TRUE(boost::get<JointModelRevoluteUnaligned>(expected.joints[2].toVariant()).axis.isApprox(
        boost::get<JointModelRevoluteUnaligned>(actual.joints[2].toVariant()).axis, tol)) << label;
  }
  // Limits are compared exactly: they are copied from the input, and infinity equals infinity,
  // whereas a tolerance on the difference would meet inf - inf = NaN.
  EXPECT_EQ(expected.lowerPositionLimit, actual.lowerPositionLimit) << label;
  EXPECT_EQ(expected.upperPositionLimit, actual.upperPositionLimit) << label;
  EXPECT_EQ(expected.effortLimit, actual.effortLimit) << label;
  EXPECT_EQ(expected.velocityLimit, actual.velocityLimit) << label;
  EXPECT_EQ(expected.friction, actual.friction) << label;
  EXPECT_EQ(expected.damping, actual.damping) << label;
  EXPECT_EQ(expected.supports, actual.supports) << label;
  EXPECT_EQ(expected.subtrees, actual.subtrees) << label;
  // check() tests the model's tables against each other, which equality with the expected model
  // does not cover for tables not compared here.
  EXPECT_TRUE(actual.check()) << label << ": " << actual.inconsistentTable();
  for (int f = 0; f < expected.nframes; ++f) {
    const Frame &a = expected.frames[f], &b = actual.frames[f];
    EXPECT_EQ(a.name, b.name) << label << " frame " << f;
    EXPECT_EQ(a.type, b.type) << label << " frame " << f;
    EXPECT_EQ(a.parentJoint, b.parentJoint) << label << " frame " << f;
    // Parent frames are indices, so a different insertion order fails here even if the geometry
    // agrees.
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
  // The reader reports the link it chose as root through the last argument.
  EXPECT_EQ(root, "base");
  EXPECT_TRUE(constraints.empty());
  expectModelsNear(handArm(true, "j4_tool"), sdf_model, "SDF");

  mjcf::buildModel(kArm + ".xml", mjcf_model, constraints);
  // In MJCF a body without joints is itself the weld, so the fixed frame and the body frame are
  // both called "tool" and differ by type.
  expectModelsNear(handArm(false, "tool"), mjcf_model, "MJCF");
}

/// Joint a's subtree from the supports alone: every joint that a supports, in index order.
std::vector<Model::IndexVector> subtreesFromSupports(const Model& model) {
  // Inverts the table: if supports[2] is {0, 1, 2}, then 2 is appended to out[0], out[1] and
  // out[2]. As k grows, each list comes out sorted, and at() throws if a support lies outside the
  // tree.
  std::vector<Model::IndexVector> out(model.supports.size());
  for (std::size_t k = 0; k < model.supports.size(); ++k)
    for (const auto a : model.supports[k]) out.at(a).push_back(k);
  return out;
}

TEST(Readers, BranchedTreesHoldTheSubtreesOfTheirSupports) {
  // base - a - a1 and base - b - (b1, b2) in each format, read into an empty model and under a given root joint.
  const std::string urdf_inertial = "<inertial><mass value='1'/><inertia ixx='1' ixy='0' ixz='0' iyy='1' iyz='0' "
                                    "izz='1'/></inertial>";
  std::string urdf = "<robot name='tree'><link name='base'/>", sdf = "<sdf version='1.7'><model name='tree'>"
                                                                    "<link name='base'/>";
  // Each pair is parent and child, and the joint is named "j" plus the child. Two branches are
  // needed: in a single chain a subtree is simply all later joints, which would hide a wrong
  // grouping.
  const std::vector<std::pair<std::string, std::string>> edges = {{"base", "a"}, {"a", "a1"}, {"base", "b"},
                                                                  {"b", "b1"}, {"b", "b2"}};
  // Both texts grow from the same edges, so URDF and SDF describe the same tree.
  for (const auto& e : edges) {
    urdf += "<link name='" + e.second + "'>" + urdf_inertial + "</link><joint name='j" + e.second +
            "' type='revolute'><parent link='" + e.first + "'/><child link='" + e.second +
            "'/><axis xyz='0 0 1'/><limit effort='1' velocity='1' lower='-1' upper='1'/></joint>";
    sdf += "<link name='" + e.second + "'/><joint name='j" + e.second + "' type='revolute'><parent>" + e.first +
           "</parent><child>" + e.second + "</child><axis><xyz>0 0 1</xyz></axis></joint>";
  }
  urdf += "</robot>", sdf += "</model></sdf>";
  const std::string body = "<joint name='j%'/><geom size='0.1'/>";
  // In MJCF nesting replaces the parent and child tags: the children's text goes inside the body,
  // and the world body plays the part of base. The '%' is replaced by the body's name.
  auto mjcfBody = [&](const std::string& name, const std::string& inside) {
    std::string own = body;
    own.replace(own.find('%'), 1, name);
    return "<body name='" + name + "'>" + own + inside + "</body>";
  };
  const std::string mjcf = "<mujoco model='tree'><worldbody>" +
                           mjcfBody("a", mjcfBody("a1", "")) + mjcfBody("b", mjcfBody("b1", "") + mjcfBody("b2", "")) +
                           "</worldbody></mujoco>";
  // The process id keeps test runs in parallel from overwriting each other's files.
  const std::string stem = ::testing::TempDir() + "/readers-tree-" + std::to_string(::getpid());
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before a reader opens it.
  std::ofstream(stem + ".sdf") << sdf;
  std::ofstream(stem + ".xml") << mjcf;

  const std::vector<std::pair<std::string, std::function<void(Model&, bool)>>> reads = {
      {"URDF", [&](Model& m, bool root) { root ? (void)urdf::buildModelFromXML(urdf, JointModelFreeFlyer(), "root", m)
                                               : (void)urdf::buildModelFromXML(urdf, m); }},
      {"SDF", [&](Model& m, bool root) {
         RigidConstraintModelVector constraints;
         std::string root_link;
         root ? (void)sdf::buildModel(stem + ".sdf", JointModelFreeFlyer(), "root", m, constraints, root_link)
              : (void)sdf::buildModel(stem + ".sdf", m, constraints, root_link);
       }},
      {"MJCF", [&](Model& m, bool root) {
         RigidConstraintModelVector constraints;
         root ? (void)mjcf::buildModel(stem + ".xml", JointModelFreeFlyer(), "root", m, constraints)
              : (void)mjcf::buildModel(stem + ".xml", m, constraints);
       }},
  };
  for (const auto& read : reads)
    for (const bool root : {false, true}) {
      const std::string label = read.first + (root ? " under a root joint" : "");
      Model model;
      read.second(model, root);
      // Five edges make five joints plus the universe; a root joint adds one more.
      ASSERT_EQ(model.njoints, root ? 7 : 6) << label;
      EXPECT_EQ(model.subtrees, subtreesFromSupports(model)) << label;
      EXPECT_TRUE(model.check()) << label << ": " << model.inconsistentTable();
    }
  std::remove((stem + ".sdf").c_str());
  std::remove((stem + ".xml").c_str());
}

TEST(Readers, RootJointCarriesTheArm) {
  Model model;
  urdf::buildModel(kArm + ".urdf", JointModelFreeFlyer(), "float", model);
  // Universe, float and the three moving joints; the welded tool adds none.
  ASSERT_EQ(model.njoints, 5);
  EXPECT_EQ(model.names[1], "float");
  // The free flyer takes 7 coordinates and the arm 3.
  EXPECT_EQ(model.nq, 10);
  // The base's mass of 2 now rides on the root joint instead of the universe.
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
  // Without mimic support the tag is ignored: the follower is an ordinary slider with its own
  // coordinate, and the order by name stands.
  urdf::buildModelFromXML(xml, plain, false);
  EXPECT_EQ(plain.names, (std::vector<std::string>{"universe", "a_follower", "b_driver"}));
  EXPECT_EQ(plain.nq, 2);
  urdf::buildModelFromXML(xml, mimic, true);
  // The follower refers to its driver's joint, which must already exist, so the reader has to
  // postpone it past "b_driver" despite the names.
  EXPECT_EQ(mimic.names, (std::vector<std::string>{"universe", "b_driver", "a_follower"}));
  EXPECT_EQ(mimic.joints[2].shortname(), "JointModelMimic");
  // The two fingers share the driver's coordinate.
  EXPECT_EQ(mimic.nq, 1);
}

TEST(Readers, FailedReadLeavesTheModelAsItWas) {
  Model model;
  urdf::buildModel(kArm + ".urdf", model);
  const Model before = model;
  // A second arm under the same names: the first joint is added, then the root joint name clashes.
  EXPECT_THROW(urdf::buildModel(kArm + ".urdf", JointModelFreeFlyer(), "j1_shoulder", model), std::invalid_argument);
  EXPECT_TRUE(model == before);
  // The robot element is not closed, so this read fails while parsing, earlier than the name clash
  // above.
  EXPECT_THROW(urdf::buildModelFromXML("<robot name='r'><link name='a'/>", model), std::invalid_argument);
  EXPECT_TRUE(model == before);
}

}  // namespace readers_tests
