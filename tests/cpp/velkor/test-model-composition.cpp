// Model composition: appending a model under a frame, locking joints, common ancestors and mimic joints,
// each against a model built by hand or against the world placements of the frames.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "velkor/multibody/model-composition.hpp"
#include "velkor/multibody/sample-models.hpp"

namespace model_composition_tests {

using namespace velkor;
using Eigen::Vector3d;
using Eigen::VectorXd;

// Eigen's aligned allocator keeps the fixed-size Eigen data inside each placement at the alignment
// Eigen expects, whatever the default allocator provides.
typedef std::vector<SE3, Eigen::aligned_allocator<SE3>> SE3Vector;

// World placement of every frame at configuration q, from the joint placements and the joint transforms.
SE3Vector framePlacements(const Model& model, const VectorXd& q) {
  // Entry 0 is the universe and stays at the identity, so the loop starts at joint 1. Each step
  // reads the parent's entry, which is final only because a parent has a lower index than its
  // children.
  SE3Vector oMi(model.njoints, SE3::Identity());
  for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) {
    JointData jdata = model.joints[i].createData();
    model.joints[i].calc(jdata, q);
    oMi[i] = oMi[model.parents[i]] * model.jointPlacements[i] * jointDataPlacement(jdata);
  }
  SE3Vector oMf;
  // A frame is fixed to its parent joint, so one product with that joint's world placement is
  // enough, and the result keeps the order of model.frames.
  for (const Frame& f : model.frames) oMf.push_back(oMi[f.parentJoint] * f.placement);
  return oMf;
}

// Sum of the body inertias expressed in the world at q.
Inertia totalInertia(const Model& model, const VectorXd& q) {
  SE3Vector oMi(model.njoints, SE3::Identity());
  // Inertia held by the universe is already in world coordinates and enters without a transform.
  // It must be counted, because locking a joint that hangs on the universe moves its body there.
  Inertia total = model.inertias[0];
  for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) {
    JointData jdata = model.joints[i].createData();
    model.joints[i].calc(jdata, q);
    oMi[i] = oMi[model.parents[i]] * model.jointPlacements[i] * jointDataPlacement(jdata);
    // Inertias are stored in their joint's frame and can only be added once they are all expressed
    // in the same one, here the world.
    total += model.inertias[i].se3Action(oMi[i]);
  }
  return total;
}

// Compares two models built by different sequences of operations. Names, index tables and limits
// must agree exactly, while placements and inertias are compared with isApprox because products
// taken in another order round differently. The size checks are ASSERTs, so a mismatch leaves the
// helper before the loops index past the shorter model.
void expectModelsClose(const Model& a, const Model& b) {
  EXPECT_EQ(a.names, b.names);
  EXPECT_EQ(a.parents, b.parents);
  EXPECT_EQ(a.idx_qs, b.idx_qs);
  EXPECT_EQ(a.nvs, b.nvs);
  EXPECT_EQ(a.effortLimit, b.effortLimit);
  EXPECT_EQ(a.lowerPositionLimit, b.lowerPositionLimit);
  ASSERT_EQ(a.njoints, b.njoints);
  for (int i = 0; i < a.njoints; ++i) {
    SCOPED_TRACE(a.names[i]);
    EXPECT_TRUE(a.jointPlacements[i].isApprox(b.jointPlacements[i]));
    EXPECT_TRUE(a.inertias[i].isApprox(b.inertias[i]));
    EXPECT_EQ(a.joints[i].which(), b.joints[i].which());
  }
  ASSERT_EQ(a.frames.size(), b.frames.size());
  for (std::size_t f = 0; f < a.frames.size(); ++f) {
    SCOPED_TRACE(a.frames[f].name);
    EXPECT_EQ(a.frames[f].name, b.frames[f].name);
    EXPECT_EQ(a.frames[f].type, b.frames[f].type);
    EXPECT_EQ(a.frames[f].parentJoint, b.frames[f].parentJoint);
    EXPECT_EQ(a.frames[f].parentFrame, b.frames[f].parentFrame);
    EXPECT_TRUE(a.frames[f].placement.isApprox(b.frames[f].placement));
  }
  EXPECT_TRUE(a.check());
  EXPECT_TRUE(b.check());
}

// Builds the expected model E joint by joint and compares it with the result of appendModel. B has
// a branch (b2 and b3 both hang on b1), a mimic joint, inertia and an operational frame on its
// universe, and an armature value, so each kind of index or placement that must be shifted is
// present.
TEST(ModelComposition, AppendModelMatchesAHandBuiltModel) {
  Model A;
  buildModels::manipulator(A);
  A.referenceConfigurations["home"] = VectorXd::Constant(A.nq, 0.1);
  // Only A has this configuration, while "home" exists in both models. The merged model is
  // expected to keep just the shared name.
  A.referenceConfigurations["onlyA"] = VectorXd::Zero(A.nq);

  Model B;
  B.name = "B";
  const SE3 P1 = SE3::Random(), P2 = SE3::Random(), Mb = SE3::Random(), Mop = SE3::Random();
  const Inertia Y0 = Inertia::Random(), Y1 = Inertia::Random(), Y2 = Inertia::Random();
  B.addJoint(0, JointModelRX(), P1, "b1");
  B.addJoint(1, JointModelPY(), P2, "b2", VectorXd::Constant(1, 3.), VectorXd::Constant(1, 4.),
             VectorXd::Constant(1, -.5), VectorXd::Constant(1, .5), VectorXd::Constant(1, .1), VectorXd::Constant(1, .2));
  B.addJoint(1, JointModelMimic(JointModelRZ(), B.joints[1], 2., 0.), SE3::Identity(), "b3");
  // Inertia on B's universe has no joint of its own to follow. After appending it must end up on
  // the joint of A that carries the chosen frame.
  B.appendBodyToJoint(0, Y0, SE3::Identity());
  B.appendBodyToJoint(1, Y1, SE3::Identity());
  B.appendBodyToJoint(2, Y2, SE3::Identity());
  B.armature[1] = 0.3;
  B.addJointFrame(1, -1);
  B.addJointFrame(2, -1);
  B.addBodyFrame("b2_body", 2, Mb, -1);
  B.addFrame(Frame("b_op", 0, 0, Mop, OP_FRAME), false);
  B.referenceConfigurations["home"] = VectorXd::Constant(B.nq, 0.2);

  const FrameIndex f = A.getBodyId("effector_body");
  const SE3 aMb = SE3::Random();
  const Model C = appendModel(A, B, f, aMb);

  Model E = A;
  // Placement of B's universe in the frame of joint 6, which carries effector_body. Whatever B
  // attached to its universe (b1, the inertia of body 0 and b_op) is premultiplied by it, while
  // placements relative to b1 or b2 stay as they were.
  const SE3 pMb = A.frames[f].placement * aMb;
  const JointIndex j1 = E.addJoint(6, JointModelRX(), pMb * P1, "b1");
  const JointIndex j2 = E.addJoint(j1, JointModelPY(), P2, "b2", VectorXd::Constant(1, 3.), VectorXd::Constant(1, 4.),
                                   VectorXd::Constant(1, -.5), VectorXd::Constant(1, .5), VectorXd::Constant(1, .1),
                                   VectorXd::Constant(1, .2));
  // The mimic is built from E.joints[j1], not B.joints[1], so that it refers to the configuration
  // and velocity indices that b1 has in the merged model.
  E.addJoint(j1, JointModelMimic(JointModelRZ(), E.joints[j1], 2., 0.), SE3::Identity(), "b3");
  E.appendBodyToJoint(j1, Y1, SE3::Identity());
  E.appendBodyToJoint(j2, Y2, SE3::Identity());
  E.appendBodyToJoint(6, B.inertias[0], pMb);
  // In B the value sits at velocity index 1, that of b2. Here the index is looked up, since A's
  // velocities come first.
  E.armature[E.idx_vs[j2]] = 0.3;
  // b1 had B's universe as parent frame; that role passes to frame f of A. The frames after it
  // chain on the returned indices, so the order of these calls matters.
  const FrameIndex fb1 = E.addFrame(Frame("b1", j1, f, SE3::Identity(), JOINT), false);
  const FrameIndex fb2 = E.addFrame(Frame("b2", j2, fb1, SE3::Identity(), JOINT), false);
  E.addFrame(Frame("b2_body", j2, fb2, Mb, BODY), false);
  E.addFrame(Frame("b_op", 6, f, pMb * Mop, OP_FRAME), false);
  // E began as a copy of A and still holds configurations of A's size, so they are dropped before
  // the joined one is stored: A's values first, then B's.
  E.referenceConfigurations.clear();
  VectorXd home(E.nq);
  home << VectorXd::Constant(A.nq, 0.1), VectorXd::Constant(B.nq, 0.2);
  E.referenceConfigurations["home"] = home;

  EXPECT_TRUE(C == E);
  EXPECT_EQ(C.referenceConfigurations.size(), 1u);
  // The list must hold b1's index in the merged model, not the 1 it had in B.
  EXPECT_EQ(C.mimicked_joints, std::vector<JointIndex>{j1});
  EXPECT_TRUE(C.check());
  EXPECT_EQ(C.name, A.name);
}

TEST(ModelComposition, AppendModelRefusals) {
  Model A, B;
  buildModels::manipulator(A);
  buildModels::manipulator(B);
  EXPECT_THROW(appendModel(A, B, 0, SE3::Identity()), std::invalid_argument);  // same joint names
  Model C;
  C.addJoint(0, JointModelRX(), SE3::Identity(), "c");
  // The number of frames is the first index past the end. C shares no joint name with A, so the
  // index alone causes the refusal.
  EXPECT_THROW(appendModel(A, C, A.frames.size(), SE3::Identity()), std::out_of_range);
  C.addBodyFrame("effector_body", 1, SE3::Identity(), -1);
  EXPECT_THROW(appendModel(A, C, 0, SE3::Identity()), std::invalid_argument);  // same body frame
}

TEST(ModelComposition, ReducedModelMatchesAHandBuiltModel) {
  Model model;
  buildModels::manipulator(model);
  const double theta = 0.7;
  VectorXd q = VectorXd::Random(model.nq);
  // The elbow gets a known non-zero angle, so its rotation has to show up in the placement of
  // everything behind it.
  q[model.idx_qs[4]] = theta;
  model.referenceConfigurations["ref"] = q;
  const Model reduced = buildReducedModel(model, {4}, q);

  // Locking the elbow: wrist1 hangs on shoulder3 through the elbow's placement at theta.
  const SE3 X = model.jointPlacements[4] * SE3(Eigen::AngleAxisd(theta, Vector3d::UnitY()).toRotationMatrix(), Vector3d::Zero());
  Model E;
  const VectorXd e1 = VectorXd::Constant(1, 10.), lo = VectorXd::Constant(1, -M_PI), up = VectorXd::Constant(1, M_PI);
  E.addJoint(0, JointModelRZ(), model.jointPlacements[1], "shoulder1_joint", e1, e1, lo, up);
  E.addJoint(1, JointModelRY(), model.jointPlacements[2], "shoulder2_joint", e1, e1, lo, up);
  E.addJoint(2, JointModelRX(), model.jointPlacements[3], "shoulder3_joint", e1, e1, lo, up);
  E.addJoint(3, JointModelRY(), X * model.jointPlacements[5], "wrist1_joint", e1, e1, lo, up);
  E.addJoint(4, JointModelRX(), model.jointPlacements[6], "wrist2_joint", e1, e1, lo, up);
  for (int i = 1; i <= 3; ++i) E.inertias[i] = model.inertias[i];
  // The elbow body becomes part of shoulder3's body, so its inertia is first carried through X
  // into that joint's frame. The wrist inertias keep their values and only move down one index.
  E.inertias[3] += model.inertias[4].se3Action(X);
  E.inertias[4] = model.inertias[5];
  E.inertias[5] = model.inertias[6];
  // Maps an old joint index to the one that carries its frames afterwards. The locked joint 4 maps
  // to 3, and the wrists go from 5 and 6 to 4 and 5.
  const JointIndex host[] = {0, 1, 2, 3, 3, 4, 5};
  // The loop copies every frame of the source, the universe included, so the list must start
  // empty. Order and count stay the same, which is why parentFrame can be copied unchanged.
  E.frames.clear();
  for (const Frame& src : model.frames) {
    Frame frame(src);
    frame.parentJoint = host[src.parentJoint];
    // Only frames on the locked joint change their reference. Frames on the wrists stay relative
    // to their own joint, whose placement already contains X.
    if (src.parentJoint == 4) frame.placement = X * src.placement;
    if (src.name == "elbow_joint") frame.type = FIXED_JOINT;
    E.addFrame(frame, false);
  }
  expectModelsClose(reduced, E);

  VectorXd qr(5);
  // Drops entry 3, the elbow angle: entries 0 to 2 and 4 to 5 of the six remain.
  qr << q.head(3), q.tail(2);
  EXPECT_TRUE(reduced.referenceConfigurations.at("ref").isApprox(qr));
}

TEST(ModelComposition, ReducedModelKeepsFramePlacementsAndMass) {
  Model model;
  buildModels::humanoid(model, true);
  VectorXd q = VectorXd::Random(model.nq);
  // Entries 3 to 6 are the free flyer's quaternion, which must have unit length to describe a
  // rotation; random values do not.
  q.segment(3, 4).normalize();
  // The list is unsorted and names chest2 twice, so five entries stand for four distinct joints.
  // The counts below fall by 4 joints and by 7 + 3 configuration entries, the 7 being those of the
  // root.
  const std::vector<JointIndex> locked = {model.getJointId("rarm_elbow_joint"), model.getJointId("chest2_joint"),
                                          model.getJointId("lleg_wrist2_joint"), model.getJointId("root_joint"),
                                          model.getJointId("chest2_joint")};
  const Model reduced = buildReducedModel(model, locked, q);
  EXPECT_EQ(reduced.njoints, model.njoints - 4);
  EXPECT_EQ(reduced.nq, model.nq - 7 - 3);
  EXPECT_TRUE(reduced.check());
  ASSERT_EQ(reduced.frames.size(), model.frames.size());
  EXPECT_EQ(reduced.frames[model.getFrameId("chest2_joint")].type, FIXED_JOINT);

  VectorXd qr(reduced.nq);
  // Joint indices shift when joints are removed, so the values are matched by name.
  for (JointIndex j = 1; j < JointIndex(reduced.njoints); ++j) {
    const JointIndex i = model.getJointId(reduced.names[j]);
    qr.segment(reduced.idx_qs[j], reduced.nqs[j]) = q.segment(model.idx_qs[i], model.nqs[i]);
  }
  const SE3Vector before = framePlacements(model, q), after = framePlacements(reduced, qr);
  for (std::size_t f = 0; f < before.size(); ++f) {
    SCOPED_TRACE(model.frames[f].name);
    EXPECT_EQ(reduced.frames[f].name, model.frames[f].name);
    EXPECT_TRUE(before[f].isApprox(after[f], 1e-10));
  }
  // Locking joints at q must not move any mass, so the whole robot's inertia in the world is the
  // same before and after.
  EXPECT_TRUE(totalInertia(model, q).isApprox(totalInertia(reduced, qr), 1e-10));
}

TEST(ModelComposition, ReducedModelRefusals) {
  Model model;
  buildModels::manipulator(model, true);
  const VectorXd q = VectorXd::Zero(model.nq);
  // Joint 0 is the universe and cannot be locked, and 7 equals njoints, one past the last joint.
  EXPECT_THROW(buildReducedModel(model, {0}, q), std::out_of_range);
  EXPECT_THROW(buildReducedModel(model, {7}, q), std::out_of_range);
  EXPECT_THROW(buildReducedModel(model, {1}, VectorXd::Zero(model.nq + 1)), std::invalid_argument);
  EXPECT_THROW(buildReducedModel(model, {5}, q), std::invalid_argument);  // wrist2 mimics wrist1
  // Locking the mimicked joint is accepted when its mimic is locked with it. Of 7 joints 5 remain,
  // and no mimic relation is left.
  const Model both = buildReducedModel(model, {5, 6}, q);
  EXPECT_EQ(both.njoints, 5);
  EXPECT_TRUE(both.mimicking_joints.empty());
  const Model none = buildReducedModel(model, {}, q);
  EXPECT_TRUE(none == model);
}

TEST(ModelComposition, FindCommonAncestor) {
  Model model;
  buildModels::humanoid(model, true);
  const JointIndex chest2 = model.getJointId("chest2_joint");
  struct Case {
    const char *a, *b;
    JointIndex ancestor;
  };
  const std::vector<Case> cases = {
      {"rarm_wrist2_joint", "larm_elbow_joint", chest2},
      {"rarm_wrist2_joint", "rarm_wrist2_joint", model.getJointId("rarm_wrist2_joint")},
      {"rarm_wrist2_joint", "rarm_elbow_joint", model.getJointId("rarm_elbow_joint")},
      {"rleg_wrist1_joint", "head2_joint", 1},
      {"universe", "head2_joint", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " " + c.b);
    std::size_t i1 = 99, i2 = 99;
    const JointIndex a = model.getJointId(c.a), b = model.getJointId(c.b);
    // i1 and i2 come back as positions in the two support paths, which run from the universe to
    // each joint. Both must point at the same ancestor, also when one joint is the ancestor of the
    // other.
    EXPECT_EQ(findCommonAncestor(model, a, b, i1, i2), c.ancestor);
    EXPECT_EQ(model.supports[a][i1], c.ancestor);
    EXPECT_EQ(model.supports[b][i2], c.ancestor);
  }
  std::size_t i1, i2;
  EXPECT_THROW(findCommonAncestor(model, model.njoints, 1, i1, i2), std::out_of_range);
  EXPECT_THROW(findCommonAncestor(model, 1, model.njoints, i1, i2), std::out_of_range);
}

TEST(ModelComposition, TransformJointIntoMimicMatchesTheSampleMimic) {
  Model plain, expected, out;
  buildModels::manipulator(plain, false);
  buildModels::manipulator(expected, true);
  // The sixth entry belongs to the joint that becomes a mimic and loses its own configuration
  // value, so 1 to 6 must shrink to 1 to 5.
  plain.referenceConfigurations["ref"] = VectorXd::LinSpaced(6, 1, 6);
  expected.referenceConfigurations["ref"] = VectorXd::LinSpaced(5, 1, 5);
  const Model before = plain;
  transformJointIntoMimic(plain, 5, 6, 2.5, 0.75, out);
  // The result goes to out; the input model has to stay as it was.
  EXPECT_TRUE(plain == before);
  EXPECT_TRUE(out == expected);
  EXPECT_TRUE(out.check());
  EXPECT_EQ(out.referenceConfigurations.at("ref"), VectorXd::LinSpaced(5, 1, 5));
  const JointModelMimic* mimic = internal::asMimic(out.joints[6]);
  ASSERT_NE(mimic, nullptr);
  EXPECT_EQ(mimic->scaling(), 2.5);
  EXPECT_EQ(mimic->offset(), 0.75);

  Model humanoid;
  buildModels::humanoid(humanoid, true);
  const std::string order = "The mimicked joint must come before the mimicking joint in the model";
  const std::string n = std::to_string(plain.njoints) + ")";
  const std::vector<std::tuple<JointIndex, JointIndex, std::string>> refused = {
      {6, 5, order}, {5, 5, order}, {0, 3, "index_mimicked 0 is out of range [0, " + n},
      {3, 40, "index_mimicking 40 is out of range [0, " + n}};
  // Both exception types derive from std::logic_error, so one handler takes them and the cast then
  // checks that invalid_argument comes with the order message and with no other.
  for (const auto& [mimicked, mimicking, message] : refused) {
    try {
      transformJointIntoMimic(plain, mimicked, mimicking, 1., 0., out);
      ADD_FAILURE() << mimicked << " mimicked by " << mimicking;
    } catch (const std::logic_error& e) {  // invalid_argument for the order, out_of_range for the indices
      EXPECT_EQ(e.what(), message);
      EXPECT_TRUE((message == order) == (dynamic_cast<const std::invalid_argument*>(&e) != nullptr)) << message;
    }
  }
  // A free flyer cannot mimic, nor be mimicked by a joint of another size.
  EXPECT_THROW(transformJointIntoMimic(humanoid, 1, 2, 1., 0., out), std::invalid_argument);
}

// The joint and frame indices passed here are valid for the manipulator, so the refusals must come
// from a consistency check of the model itself. appendModel is tried with the broken model on
// either side.
TEST(ModelComposition, InconsistentModelsAreRefused) {
  Model model;
  buildModels::manipulator(model);
  model.effortLimit.resize(2);  // shorter than nv: slicing it per joint would read past its end
  const VectorXd q = VectorXd::Zero(model.nq);
  Model out;
  std::size_t i1, i2;
  EXPECT_THROW(buildReducedModel(model, {1}, q), std::invalid_argument);
  EXPECT_THROW(appendModel(Model(), model, 0, SE3::Identity()), std::invalid_argument);
  EXPECT_THROW(appendModel(model, Model(), 0, SE3::Identity()), std::invalid_argument);
  EXPECT_THROW(transformJointIntoMimic(model, 5, 6, 1., 0., out), std::invalid_argument);
  EXPECT_THROW(findCommonAncestor(model, 1, 2, i1, i2), std::invalid_argument);
}

}  // namespace model_composition_tests
