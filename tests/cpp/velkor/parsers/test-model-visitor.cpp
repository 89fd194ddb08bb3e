// The model-building visitor: joint kinds chosen by code and axis, bodies and zero inertias, fixed joints,
// the root body with and without a root joint, mimic joints and the look-ups by name.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "velkor/parsers/urdf/model-visitor.hpp"

namespace model_visitor_tests {

using namespace velkor;
// Both visitors edit the Model handed to their constructor, so a test reads the result from its
// own model variable. The helper below takes the common base, which also supplies the JointType
// and MimicInfo used in the case tables.
typedef urdf::details::UrdfVisitor<double, 0, JointCollectionDefaultTpl> Visitor;
typedef urdf::details::UrdfVisitorWithRootJoint<double, 0, JointCollectionDefaultTpl> RootVisitor;
typedef urdf::details::UrdfVisitorBase Base;
typedef Eigen::VectorXd V;

// The centre of mass lies 0.1 off the body origin along x, so a test can tell whether an inertia
// moved with its placement: a shift of 0.5 must give a lever of 0.6.
const Inertia kBody(1.0, Eigen::Vector3d(0.1, 0, 0), Eigen::Matrix3d::Identity() * 0.01);

/// Adds one joint of `code` about `axis` under the root body with limits sized (nq, nv).
void addJoint(Base& visitor, Base::JointType code, const Eigen::Vector3d& axis, int nq, int nv,
              const std::string& name = "j", const Inertia& Y = kBody,
              const boost::optional<Base::MimicInfo>& mimic = boost::none) {
  // The parent is found by name, so addRootJoint must already have created a body called "root";
  // without it getBodyId throws before the joint is tried.
  const FrameIndex parent = visitor.getBodyId("root");
  // The vectors of -1 and 1 bound the configuration and have nq entries; the others have nv. The
  // sizes differ for a continuous joint (2 and 1) and a free flyer (7 and 6), so a mix-up would go
  // unnoticed with a plain revolute joint.
  visitor.addJointAndBody(code, axis, parent, SE3(Eigen::Matrix3d::Identity(), Eigen::Vector3d(0, 0, 1)), name, Y,
                          name + "_body", V::Constant(nv, 1), V::Constant(nv, 2), V::Constant(nq, -1),
                          V::Constant(nq, 1), V::Zero(nv), V::Zero(nv), mimic);
}

TEST(ModelVisitor, JointKindFromCodeAndAxis) {
  struct Case { Base::JointType code; Eigen::Vector3d axis; const char* kind; Eigen::Vector3d unaligned; int nq, nv; };
  // An axis entry off by 1e-13 must still count as the x axis, so the match against a coordinate
  // axis has to keep a tolerance.
  const double tiny = 1e-13;
  // The axis is matched as given, before scaling: (0, 0, 2) yields the unaligned kind with axis
  // (0, 0, 1), not RZ, and (0, 0, -1) is unaligned too. A zero axis stays zero instead of turning
  // into 0/0. For (0, 3, 4) the norm is 5, hence (0, 0.6, 0.8).
  const Case cases[] = {
      {Base::REVOLUTE, {0, 0, 1}, "JointModelRZ", {}, 1, 1},
      {Base::REVOLUTE, {1 + tiny, 0, 0}, "JointModelRX", {}, 1, 1},
      {Base::REVOLUTE, {0, 0, -1}, "JointModelRevoluteUnaligned", {0, 0, -1}, 1, 1},
      {Base::REVOLUTE, {0, 0, 2}, "JointModelRevoluteUnaligned", {0, 0, 1}, 1, 1},
      {Base::REVOLUTE, {0, 0, 0}, "JointModelRevoluteUnaligned", {0, 0, 0}, 1, 1},
      {Base::CONTINUOUS, {0, 1, 0}, "JointModelRUBY", {}, 2, 1},
      {Base::CONTINUOUS, {1, 1, 0}, "JointModelRevoluteUnboundedUnaligned", {M_SQRT1_2, M_SQRT1_2, 0}, 2, 1},
      {Base::PRISMATIC, {1, 0, 0}, "JointModelPX", {}, 1, 1},
      {Base::PRISMATIC, {0, 3, 4}, "JointModelPrismaticUnaligned", {0, 0.6, 0.8}, 1, 1},
      {Base::FLOATING, {0, 0, 0}, "JointModelFreeFlyer", {}, 7, 6},
      {Base::PLANAR, {1, 0, 0}, "JointModelPlanar", {}, 4, 3},
      {Base::SPHERICAL, {0, 0, 1}, "JointModelSpherical", {}, 4, 3},
  };
  for (const Case& c : cases) {
    Model model;
    Visitor visitor(model);
    // This visitor adds no joint for the root body, so the joint under test gets index 1.
    visitor.addRootJoint(Inertia::Zero(), "root");
    addJoint(visitor, c.code, c.axis, c.nq, c.nv);
    const std::string label = std::string(c.kind) + " from code " + std::to_string(c.code);
    // Fatal on purpose: the checks below index joints[1] and would read past the end if no joint
    // had been added.
    ASSERT_EQ(model.njoints, 2) << label;
    EXPECT_EQ(model.joints[1].shortname(), c.kind) << label;
    if (std::string(c.kind) == "JointModelRevoluteUnaligned") {
      // boost::get throws on another variant type, hence the match on the kind first. The distance
      // is absolute because one row expects a zero axis, where a relative comparison has no
      // margin.
      EXPECT_LT((boost::get<JointModelRevoluteUnaligned>(model.joints[1].toVariant()).axis - c.unaligned).norm(),
                1e-15) << label;
    }
    // Joint at z = 1 under the universe; the body frame coincides with the joint frame.
    EXPECT_TRUE(model.jointPlacements[1].translation().isApprox(Eigen::Vector3d(0, 0, 1))) << label;
    EXPECT_TRUE(model.inertias[1].matrix().isApprox(kBody.matrix())) << label;
    // The body frame is appended after the joint's own frame, so it is the last one.
    EXPECT_EQ(model.frames.back().name, "j_body") << label;
    EXPECT_EQ(model.frames.back().type, BODY) << label;
  }
}

TEST(ModelVisitor, RefusesBadCodesBeforeAnyEdit) {
  Model model;
  Visitor visitor(model);
  visitor.addRootJoint(Inertia::Zero(), "root");
  // A full copy, compared with operator== after each refusal. The cases share one model, so an
  // edit leaked by one case would also fail those after it.
  const Model before = model;
  struct Case { Base::JointType code; boost::optional<Base::MimicInfo> mimic; const char* message; };
  Base::MimicInfo helical;
  // "universe" is an existing joint name, so the look-up gives no ground for refusal and the joint
  // type is what gets rejected.
  helical.mimicked_name = "universe";
  helical.joint_type = 3;
  const Case cases[] = {
      {static_cast<Base::JointType>(7), boost::none, "The joint type is not correct."},
      {Base::MIMIC, boost::none, "Cannot create mimic joint. Missing info."},
      {Base::MIMIC, helical, "Cannot mimic this type. Only revolute, prismatic and helicoidal can be mimicked"},
  };
  for (const Case& c : cases) {
    try {
      addJoint(visitor, c.code, Eigen::Vector3d::UnitZ(), 1, 1, "j", kBody, c.mimic);
      ADD_FAILURE() << "no exception for " << c.message;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_TRUE(model == before) << c.message;
  }
}

TEST(ModelVisitor, ZeroInertiaAddsOnlyTheBodyFrameAndNaNIsAppended) {
  Model model;
  Visitor visitor(model);
  visitor.addRootJoint(Inertia::Zero(), "root");
  addJoint(visitor, Base::REVOLUTE, Eigen::Vector3d::UnitZ(), 1, 1, "a", Inertia::Zero());
  // The joint's inertia stays zero, yet the body frame must still exist so that children can
  // attach to it by name.
  EXPECT_TRUE(model.inertias[1].matrix().isZero());
  EXPECT_EQ(model.frames.back().name, "a_body");
  Inertia nan = Inertia::Zero();
  // NaN compares unequal to zero, so a NaN inertia must not be taken for an empty one and dropped.
  // Keeping it makes bad input visible in the model.
  nan.mass() = std::numeric_limits<double>::quiet_NaN();
  // This joint also hangs under "root", beside "a", and takes index 2.
  addJoint(visitor, Base::REVOLUTE, Eigen::Vector3d::UnitZ(), 1, 1, "b", nan);
  EXPECT_TRUE(std::isnan(model.inertias[2].mass()));
}

TEST(ModelVisitor, FixedJointAddsTwoFramesAndTheInertia) {
  Model model;
  Visitor visitor(model);
  visitor.addRootJoint(Inertia::Zero(), "root");
  const SE3 placement(Eigen::Matrix3d::Identity(), Eigen::Vector3d(0.5, 0, 0));
  visitor.addFixedJointAndBody(visitor.getBodyId("root"), placement, "weld", kBody, "tool");
  // A fixed joint adds no degree of freedom, so the universe remains the sole joint.
  EXPECT_EQ(model.njoints, 1);
  // The frames are universe, root, weld and tool, in that order, which is why the weld is read at
  // index 2 and the tool at 3.
  ASSERT_EQ(model.nframes, 4);
  const Frame& fixed = model.frames[2];
  const Frame& body = model.frames[3];
  EXPECT_EQ(fixed.type, FIXED_JOINT);
  EXPECT_EQ(body.type, BODY);
  EXPECT_EQ(body.parentFrame, 2u);
  // Frame placements are relative to the supporting joint, not to the parent frame, so the tool
  // repeats the weld's 0.5 instead of holding the identity.
  EXPECT_TRUE(body.placement.isApprox(placement) && fixed.placement.isApprox(placement));
  // The universe carries the tool's inertia, placed at the weld.
  EXPECT_NEAR(model.inertias[0].mass(), 1.0, 1e-15);
  // The weld's 0.5 plus the body's own 0.1.
  EXPECT_TRUE(model.inertias[0].lever().isApprox(Eigen::Vector3d(0.6, 0, 0)));
}

TEST(ModelVisitor, LookUpsByName) {
  Model model;
  Visitor visitor(model);
  visitor.addRootJoint(kBody, "root");
  addJoint(visitor, Base::REVOLUTE, Eigen::Vector3d::UnitZ(), 1, 1, "j");
  EXPECT_EQ(visitor.getJointId("universe"), 0u);
  EXPECT_EQ(visitor.getJointId("j"), 1u);
  // The result is the index of the joint that carries the body, here "j", not a frame index.
  EXPECT_EQ(visitor.getParentId("j_body"), 1u);
  EXPECT_EQ(visitor.getBodyFrame("j_body").name, "j_body");
  // The frame type works as a bit mask: "j" names a joint frame, so it passes JOINT | BODY and
  // fails BODY alone.
  EXPECT_TRUE(visitor.existFrame("j", FrameType(JOINT | BODY)));
  EXPECT_FALSE(visitor.existFrame("j", BODY));
  const char* missing[] = {"Model does not have any body named j", "Model does not have any joint named nope"};
  // "j" exists as a joint, but getBodyId looks among bodies and must refuse it.
  try { visitor.getBodyId("j"); ADD_FAILURE(); } catch (const std::invalid_argument& e) { EXPECT_STREQ(e.what(), missing[0]); }
  try { visitor.getJointId("nope"); ADD_FAILURE(); } catch (const std::invalid_argument& e) { EXPECT_STREQ(e.what(), missing[1]); }
}

TEST(ModelVisitor, LookUpsSeeFramesAddedBehindTheVisitorsBack) {
  Model model;
  Visitor visitor(model);
  visitor.addRootJoint(kBody, "root");
  // This look-up has to come before the frame is added: it gives the visitor the chance to index
  // the frames, which the next steps then make stale.
  EXPECT_FALSE(visitor.existFrame("late", BODY));
  // Added to the model directly, after a look-up: found, and a second body of the name is ambiguous.
  model.addBodyFrame("late", 0, SE3::Identity(), 0);
  EXPECT_EQ(visitor.getBodyId("late"), model.frames.size() - 1);
  // The model accepts the duplicate without complaint; the ambiguity surfaces at the look-up.
  model.addBodyFrame("late", 0, SE3::Identity(), 0);
  try {
    visitor.getBodyId("late");
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Several frames match the filter - please specify the FrameType (name=\"late\", type=\"8\")");
  }
  // A frame table that shrank (the model replaced) is indexed anew.
  model = Model();
  model.addBodyFrame("fresh", 0, SE3::Identity(), 0);
  EXPECT_FALSE(visitor.existFrame("late", BODY));
  EXPECT_EQ(visitor.getBodyId("fresh"), 1u);
}

TEST(ModelVisitor, RootJointCarriesTheRootBodyAndRefusesADuplicateName) {
  Model model;
  RootVisitor visitor(model, JointModelFreeFlyer(), "root_joint");
  visitor.addRootJoint(kBody, "root");
  ASSERT_EQ(model.njoints, 2);
  EXPECT_EQ(model.names[1], "root_joint");
  EXPECT_EQ(model.joints[1].shortname(), "JointModelFreeFlyer");
  EXPECT_TRUE(model.jointPlacements[1].isIdentity());
  // With a root joint the root body's inertia belongs to that joint and moves with it; the
  // universe keeps none.
  EXPECT_TRUE(model.inertias[1].matrix().isApprox(kBody.matrix()));
  EXPECT_TRUE(model.inertias[0].matrix().isZero());
  EXPECT_EQ(model.frames[1].type, JOINT);
  EXPECT_EQ(model.frames[2].name, "root");
  const Model before = model;
  try {
    // The body name is new, but the visitor reuses its root joint name, and that is what clashes.
    visitor.addRootJoint(kBody, "again");
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "root_joint already exists as a joint in the kinematic tree.");
  }
  EXPECT_TRUE(model == before);
}

TEST(ModelVisitor, MimicJoints) {
  // An empty message marks a case that must succeed.
  struct Case { int family; Eigen::Vector3d axis; const char* message; };
  const Case cases[] = {
      {0, {0, 0, 1}, ""},
      {2, {1, 0, 0}, ""},
      {1, {0, 0, 1}, "wrong argument size: expected 1, got 2\n"
                     "hint: Mimicking and mimicked configuration spaces have different sizes\n"},
  };
  for (const Case& c : cases) {
    Model model;
    Visitor visitor(model);
    visitor.addRootJoint(Inertia::Zero(), "root");
    addJoint(visitor, Base::REVOLUTE, Eigen::Vector3d::UnitZ(), 1, 1, "driver");
    Base::MimicInfo info;
    info.mimicked_name = "driver";
    // The follower's coordinate is multiplier times the driver's plus offset: a driver at 0.2
    // gives 2 * 0.2 + 0.5 = 0.9.
    info.multiplier = 2;
    info.offset = 0.5;
    // The axis travels in info; the axis argument of the call below is zero.
    info.axis = c.axis;
    info.joint_type = c.family;
    try {
      // A mimic joint owns no coordinate, hence limit vectors of size 0.
      addJoint(visitor, Base::MIMIC, Eigen::Vector3d::Zero(), 0, 0, "follower", kBody, info);
      // Reached when nothing was thrown, so it fails for a case that expected a refusal.
      EXPECT_STREQ("", c.message);
      ASSERT_EQ(model.njoints, 3);
      EXPECT_EQ(model.joints[2].shortname(), "JointModelMimic");
      EXPECT_EQ(model.nq, 1);
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.message);
      // The refused follower must leave just the universe and the driver.
      EXPECT_EQ(model.njoints, 2);
    }
  }
  Model model;
  Visitor visitor(model);
  visitor.addRootJoint(Inertia::Zero(), "root");
  Base::MimicInfo info;
  // No joint of this name exists, so the follower has nothing to refer to; a driver must be in the
  // tree before its mimic joint.
  info.mimicked_name = "absent";
  try {
    addJoint(visitor, Base::MIMIC, Eigen::Vector3d::UnitZ(), 0, 0, "follower", kBody, info);
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "The parent joint of the mimic joint is not in the kinematic tree");
  }
}

}  // namespace model_visitor_tests
