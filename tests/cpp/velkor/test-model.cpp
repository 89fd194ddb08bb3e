// The kinematic model: building (joints, bodies, frames), size and index checks, look-ups, the consistency
// checks of the model and of a workspace, comparison, cast and text form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "velkor/multibody/model.hpp"

namespace model_tests {

using namespace velkor;
using Eigen::Vector3d;
using Eigen::VectorXd;

SE3 translation(double x, double y, double z) { return SE3(Eigen::Matrix3d::Identity(), Vector3d(x, y, z)); }

// A chain universe - RX - FreeFlyer - PY, with a branch of a revolute under the first joint.
Model smallModel() {
  Model model;
  const JointIndex a = model.addJoint(0, JointModelRX(), translation(0, 0, 1), "a");
  const JointIndex b = model.addJoint(a, JointModelFreeFlyer(), translation(1, 0, 0), "b");
  model.addJoint(b, JointModelPY(), SE3::Identity(), "c");
  model.addJoint(a, JointModelRZ(), SE3::Identity(), "d");
  // With -1 the parent frame is looked up from the parent joint, so the frames are added from
  // joint 1 upwards and a parent's frame exists before its child needs it. Frame 0 is the
  // universe, which makes the frame of joint j frame j.
  for (JointIndex j = 1; j < 5; ++j) model.addJointFrame(j, -1);
  return model;
}

TEST(Model, DefaultHoldsTheUniverse) {
  const Model model;
  EXPECT_EQ(model.njoints, 1);
  EXPECT_EQ(model.nbodies, 1);
  EXPECT_EQ(model.nq, 0);
  EXPECT_EQ(model.nv, 0);
  EXPECT_EQ(model.nvExtended, 0);
  EXPECT_EQ(model.names, std::vector<std::string>{"universe"});
  EXPECT_EQ(model.parents, std::vector<JointIndex>{0});
  ASSERT_EQ(model.nframes, 1);
  EXPECT_EQ(model.frames[0].name, "universe");
  EXPECT_EQ(model.frames[0].type, FIXED_JOINT);
  EXPECT_TRUE(model.gravity.linear().isApprox(Vector3d(0, 0, -9.81)));
  EXPECT_TRUE(model.gravity.angular().isZero());
  EXPECT_EQ(Model::gravity981, Vector3d(0, 0, -9.81));
  EXPECT_TRUE(model.check());
}

// The joints form one chain, and the running sums q and v predict where the segment of the next
// joint must start. After RX, FreeFlyer and Planar, for instance, q is 1 + 7 + 4 = 12 and v is 1 +
// 6 + 3 = 10, so the Spherical joint starts at 12 and 10.
TEST(Model, AddJointOfEveryKindKeepsTheTablesInStep) {
  struct Case {
    const char* name;
    JointModel jmodel;
    int nq, nv;
  };
  // The sizes of a composite are the sums over its children: Planar and RX give 4 + 1 = 5 and 3 +
  // 1 = 4, the numbers in its row of the table.
  JointModelComposite composite{JointModelPlanar()};
  composite.addJoint(JointModelRX());
  const std::vector<Case> cases = {
      {"RX", JointModelRX(), 1, 1},
      {"FreeFlyer", JointModelFreeFlyer(), 7, 6},
      {"Planar", JointModelPlanar(), 4, 3},
      {"Spherical", JointModelSpherical(), 4, 3},
      {"SphericalZYX", JointModelSphericalZYX(), 3, 3},
      {"PrismaticUnaligned", JointModelPrismaticUnaligned(Vector3d(0, 1, 0)), 1, 1},
      {"Translation", JointModelTranslation(), 3, 3},
      {"RUBZ", JointModelRUBZ(), 2, 1},
      {"HelicalUnaligned", JointModelHelicalUnaligned(Vector3d(1, 0, 0), 0.2), 1, 1},
      {"Universal", JointModelUniversal(Vector3d(1, 0, 0), Vector3d(0, 1, 0)), 2, 2},
      {"Composite", composite, 5, 4},
  };
  Model model;
  int q = 0, v = 0;
  JointIndex parent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const JointIndex j = model.addJoint(parent, c.jmodel, SE3::Random(), c.name);
    EXPECT_EQ(j, JointIndex(model.njoints - 1));
    EXPECT_EQ(model.joints[j].id(), j);
    // q and v still exclude this joint here, so they are its expected start; they are advanced
    // only after the start indices have been compared.
    EXPECT_EQ(model.idx_qs[j], q);
    EXPECT_EQ(model.idx_vs[j], v);
    // No mimic joint is in this chain, so the extended indices and sizes equal the plain ones. The
    // MimicJoints test covers the case where they part.
    EXPECT_EQ(model.idx_vExtendeds[j], v);
    EXPECT_EQ(model.nqs[j], c.nq);
    EXPECT_EQ(model.nvs[j], c.nv);
    EXPECT_EQ(model.nvExtendeds[j], c.nv);
    q += c.nq;
    v += c.nv;
    EXPECT_EQ(model.nq, q);
    EXPECT_EQ(model.nv, v);
    EXPECT_EQ(model.nvExtended, v);
    EXPECT_EQ(model.lowerPositionLimit.size(), q);
    EXPECT_EQ(model.upperPositionLimit.size(), q);
    // These seven vectors follow nv, while the two position limits above follow nq. A FreeFlyer
    // tells them apart, since it adds 7 to one and 6 to the other.
    for (const VectorXd* p : {&model.effortLimit, &model.velocityLimit, &model.friction, &model.damping,
                              &model.armature, &model.rotorInertia, &model.rotorGearRatio})
      EXPECT_EQ(p->size(), v);
    EXPECT_EQ(model.parents[j], parent);
    EXPECT_EQ(model.supports[j].back(), j);
    EXPECT_EQ(model.supports[j].size(), j + 1);  // a chain
    EXPECT_TRUE(model.check());
    parent = j;
  }
  // The subtree of the universe counts the universe itself and the 11 joints, so 12 entries; that
  // of joint 1 holds the 11 joints of the chain.
  EXPECT_EQ(model.subtrees[0].size(), cases.size() + 1);
  EXPECT_EQ(model.subtrees[1].size(), cases.size());
}

// Every tree is built twice with the same joints and values, once with addJoint and once with
// addJointDeferred followed by completeTree, and the results are compared table by table. The
// explicit comparisons matter because operator== leaves some tables out, such as the supports, and
// because they name the table that differs.
TEST(Model, DeferredBuildEqualsTheOneByOneBuild) {
  // Parents of joints 1, 2, ...: a chain, a tree numbered depth first, one whose children's subtrees
  // interleave in index order, a star and a single joint. In the chain the first joint is added one by one,
  // as the readers add a root joint, before the held ones.
  struct Tree {
    const char* name;
    std::vector<JointIndex> parents;
    bool first_one_by_one;
  };
  // In the interleaved tree joint 1 has the subtree 1, 3, 5, 6 and joint 2 has 2, 4, 7, 8, so
  // neither subtree is a contiguous range of indices. A completion that assumed contiguous ranges
  // would pass the depth first tree and fail on this one.
  const std::vector<Tree> trees = {
      {"chain", {0, 1, 2, 3, 4}, true},
      {"depth first", {0, 1, 2, 1, 0, 5, 5}, false},
      {"interleaved", {0, 0, 1, 2, 1, 3, 2, 4, 0}, false},
      {"star", {0, 0, 0, 0}, false},
      {"one joint", {0}, false},
  };
  // Joints of every size of segment, then a mimic joint of joint 1 under the last one.
  const auto kind = [](const Model& m, std::size_t k, std::size_t count) -> JointModel {
    if (k == count) return JointModelMimic(JointModelRY(), m.joints[1], 2., .5);
    // The four kinds have the sizes 1, 7, 1, 4 in nq and 1, 6, 1, 3 in nv. A segment put at the
    // wrong offset then also lands on neighbours of another size. Since k = 0 gives RX, joint 1 is
    // an RX in every tree, which is the joint the mimic refers to.
    const JointModel kinds[] = {JointModelRX(), JointModelFreeFlyer(), JointModelPY(), JointModelPlanar()};
    return kinds[k % 4];
  };
  for (const Tree& tree : trees) {
    SCOPED_TRACE(tree.name);
    Model incremental, deferred;
    // The reference configuration is entered while nq is 0, so both ways of building have to
    // extend it as joints come in; its size is compared with the final nq at the end.
    incremental.referenceConfigurations["zero"] = deferred.referenceConfigurations["zero"] = VectorXd(0);
    Model::DeferredJoints held;
    const std::size_t count = tree.parents.size();
    // The loop runs one step past the listed parents: the step k == count adds the mimic joint, so
    // each tree ends with count + 1 joints besides the universe.
    for (std::size_t k = 0; k <= count; ++k) {
      const JointModel joint = kind(incremental, k, count);
      // The mimic step has no entry in tree.parents, so its parent is taken as the joint added
      // last. The conditional also keeps that step from reading past the end of the list.
      const JointIndex parent = k == count ? JointIndex(incremental.njoints - 1) : tree.parents[k];
      const std::string name = "j" + std::to_string(k + 1);
      const int nq = joint.nq(), nv = joint.nv();
      // Each joint gets values of its own, so a swapped segment shows up. The third joint (k = 2,
      // c = 3) has effort 13, velocity 23 and position limits -3 and 3.
      const double c = double(k + 1);
      const VectorXd effort = VectorXd::Constant(nv, 10 + c), velocity = VectorXd::Constant(nv, 20 + c),
                     lower = VectorXd::Constant(nq, -c), upper = VectorXd::Constant(nq, c),
                     fr = VectorXd::Constant(nv, .1 * c), dp = VectorXd::Constant(nv, .2 * c);
      const JointIndex j = incremental.addJoint(parent, joint, translation(c, 0, 0), name, effort, velocity, lower,
                                                upper, fr, dp);
      // addJoint takes no armature, so it is written into the joint's segment afterwards. For the
      // mimic joint nv is 0 and the segment is empty.
      incremental.armature.segment(incremental.idx_vs[j], nv).setConstant(.3 * c);
      if (k == 0 && tree.first_one_by_one) {
        deferred.addJoint(parent, joint, translation(c, 0, 0), name, effort, velocity, lower, upper, fr, dp);
        // j was returned by the incremental model, but it fits here too: this branch runs only for
        // k = 0, where both models have just received their first joint.
        deferred.armature.segment(deferred.idx_vs[j], nv).setConstant(.3 * c);
        continue;
      }
      EXPECT_EQ(deferred.addJointDeferred(parent, joint, translation(c, 0, 0), name, effort, velocity, lower, upper,
                                          fr, dp, held),
                j);
      // The held values are appended joint by joint, so the last nv entries of held.armature
      // belong to the joint just added. They must be written before the next deferred add moves
      // the end on; for the mimic joint the range is empty.
      std::fill(held.armature.end() - nv, held.armature.end(), .3 * c);
    }
    // Between the first deferred add and completeTree the model does not pass its own check,
    // because values are still held outside it.
    EXPECT_NE(deferred.inconsistentTable(), nullptr);
    deferred.completeTree(held);
    // Completion hands the values over and leaves the holder empty.
    EXPECT_EQ(held.joints, 0);
    EXPECT_TRUE(held.effort.empty() && held.armature.empty());
    EXPECT_EQ(deferred.supports, incremental.supports);
    EXPECT_EQ(deferred.subtrees, incremental.subtrees);
    EXPECT_EQ(deferred.mimic_joint_supports, incremental.mimic_joint_supports);
    EXPECT_EQ(deferred.effortLimit, incremental.effortLimit);
    EXPECT_EQ(deferred.velocityLimit, incremental.velocityLimit);
    EXPECT_EQ(deferred.lowerPositionLimit, incremental.lowerPositionLimit);
    EXPECT_EQ(deferred.upperPositionLimit, incremental.upperPositionLimit);
    EXPECT_EQ(deferred.friction, incremental.friction);
    EXPECT_EQ(deferred.damping, incremental.damping);
    EXPECT_EQ(deferred.armature, incremental.armature);
    EXPECT_EQ(deferred.rotorInertia, incremental.rotorInertia);
    EXPECT_EQ(deferred.rotorGearRatio, incremental.rotorGearRatio);
    EXPECT_EQ(deferred.referenceConfigurations, incremental.referenceConfigurations);
    EXPECT_EQ(deferred.referenceConfigurations.at("zero").size(), deferred.nq);
    EXPECT_TRUE(deferred == incremental);
    EXPECT_TRUE(deferred.check());
    // Filling complete subtrees again changes nothing.
    deferred.fillSubtrees();
    EXPECT_EQ(deferred.subtrees, incremental.subtrees);
  }
  // A joint added one by one among held ones would take the place of their segments: the next held add and
  // the completion refuse it, leaving the model as it was.
  Model mixed;
  Model::DeferredJoints held;
  // The name refers to the size: it has one entry, zero. RX and RZ have nq = nv = 1, so the same
  // vector fits all six arguments of a deferred add.
  const VectorXd one = VectorXd::Zero(1);
  mixed.addJointDeferred(0, JointModelRX(), SE3::Identity(), "held", one, one, one, one, one, one, held);
  mixed.addJoint(1, JointModelRY(), SE3::Identity(), "one by one");
  // Taken after the one by one add, since that add itself is accepted; only the calls that follow
  // must leave the model unchanged.
  const Model before = mixed;
  // Both edits work on the same model and the same holder, one after the other. The second
  // therefore also relies on the first having changed nothing when it threw.
  const std::function<void()> edits[] = {
      [&] { mixed.addJointDeferred(2, JointModelRZ(), SE3::Identity(), "next", one, one, one, one, one, one, held); },
      [&] { mixed.completeTree(held); }};
  for (const auto& edit : edits) {
    try {
      edit();
      ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
      // std::invalid_argument derives from std::logic_error and would be caught here as well, so
      // the message is what tells this refusal from one about sizes or tables.
      EXPECT_STREQ(e.what(), "A joint was added to the model one by one among joints whose values are held");
    }
    EXPECT_EQ(mixed.njoints, before.njoints);
    EXPECT_EQ(mixed.effortLimit, before.effortLimit);
    EXPECT_EQ(mixed.subtrees, before.subtrees);
  }
  // Parents and children that disagree are refused before any list is rewritten.
  Model model = smallModel();
  // Joint 1 really has the children 2 and 4. The extra 9 is not a joint of this model of 5, so
  // using it as an index would read past the tables; the disagreement has to be found first.
  model.children[1].push_back(9);
  // A copy and not a reference, so that the comparison after the exception has the old lists to
  // compare with.
  const auto subtrees = model.subtrees;
  try {
    model.fillSubtrees();
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "The parents and children of joint 1 disagree");
  }
  EXPECT_EQ(model.subtrees, subtrees);
}

TEST(Model, AddJointStoresLimitsFrictionAndDamping) {
  Model model;
  // This joint is added without limits so that the defaults can be read at entry 0, and so that
  // the segments of the second joint do not start at 0.
  model.addJoint(0, JointModelRX(), SE3::Identity(), "a");
  const VectorXd effort = VectorXd::Constant(3, 4.), velocity = VectorXd::Constant(3, 5.),
                 lower = VectorXd::Constant(4, -1.), upper = VectorXd::Constant(4, 2.),
                 fr = VectorXd::Constant(3, .1), dp = VectorXd::Constant(3, .2);
  model.addJoint(1, JointModelPlanar(), SE3::Identity(), "b", effort, velocity, lower, upper, fr, dp);
  // The planar joint is the last one, with nq = 4 and nv = 3, so its segments are the tails of 4
  // and 3 entries.
  EXPECT_EQ(model.effortLimit.tail(3), effort);
  EXPECT_EQ(model.velocityLimit.tail(3), velocity);
  EXPECT_EQ(model.lowerPositionLimit.tail(4), lower);
  EXPECT_EQ(model.upperPositionLimit.tail(4), upper);
  EXPECT_EQ(model.friction.tail(3), fr);
  EXPECT_EQ(model.damping.tail(3), dp);
  // Without arguments the friction is 0 and the effort limit infinite. The gear ratio is 1 for
  // every one of the 1 + 3 = 4 entries, as addJoint has no argument for it.
  EXPECT_EQ(model.friction[0], 0.);
  EXPECT_EQ(model.rotorGearRatio, VectorXd::Ones(4));
  EXPECT_TRUE(std::isinf(model.effortLimit[0]));
}

// A planar joint wants 4 entries for each position limit and 3 for the other vectors. Each case
// has exactly one vector of a wrong size, so the expected message can only come from the check of
// that vector.
TEST(Model, AddJointRefusesWrongSizesAndLeavesTheModelAsItWas) {
  const VectorXd v3 = VectorXd::Zero(3), v4 = VectorXd::Zero(4), v2 = VectorXd::Zero(2);
  struct Case {
    const char* what;
    VectorXd effort, velocity, lower, upper, friction, damping;
    std::string message;
  };
  // Builds the full text of the exception, line breaks included, so a change to the wording or the
  // layout of the message must be made here too.
  auto msg = [](int expected, int got, const std::string& hint) {
    return "wrong argument size: expected " + std::to_string(expected) + ", got " + std::to_string(got) +
           "\nhint: " + hint + "\n";
  };
  const std::vector<Case> cases = {
      {"effort", v2, v3, v4, v4, v3, v3, msg(3, 2, "The joint maximum effort vector is not of right size")},
      {"velocity", v3, v4, v4, v4, v3, v3, msg(3, 4, "The joint maximum velocity vector is not of right size")},
      {"lower", v3, v3, v3, v4, v3, v3, msg(4, 3, "The joint lower configuration bound is not of right size")},
      {"upper", v3, v3, v4, v2, v3, v3, msg(4, 2, "The joint upper configuration bound is not of right size")},
      {"friction", v3, v3, v4, v4, v4, v3, msg(3, 4, "The joint friction vector is not of right size")},
      {"damping", v3, v3, v4, v4, v3, v2, msg(3, 2, "The joint damping vector is not of right size")},
  };
  const Model before = smallModel();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Model model = before;
    try {
      model.addJoint(1, JointModelPlanar(), SE3::Identity(), "p", c.effort, c.velocity, c.lower, c.upper,
                     c.friction, c.damping);
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    // The sizes have to be checked before any table is extended; a joint appended first would
    // leave the model changed after the throw.
    EXPECT_TRUE(model == before);
  }
}

// Both nj and nf are 5, one past the last valid index, which is the value that a comparison with >
// in place of >= would let through.
TEST(Model, IndexArgumentsOutOfRangeAreRefused) {
  const Model before = smallModel();
  const JointIndex nj = JointIndex(before.njoints);
  const int nf = before.nframes;
  const std::vector<std::pair<const char*, std::function<void(Model&)>>> cases = {
      {"addJoint parent", [&](Model& m) { m.addJoint(nj, JointModelRX(), SE3::Identity(), "x"); }},
      {"addJointFrame joint", [&](Model& m) { m.addJointFrame(nj); }},
      {"addJointFrame frame", [&](Model& m) { m.addJointFrame(1, nf); }},
      {"appendBodyToJoint", [&](Model& m) { m.appendBodyToJoint(nj, Inertia::Random(), SE3::Identity()); }},
      {"addBodyFrame joint", [&](Model& m) { m.addBodyFrame("x", nj, SE3::Identity(), -1); }},
      {"addBodyFrame frame", [&](Model& m) { m.addBodyFrame("x", 1, SE3::Identity(), nf); }},
      {"addFrame joint", [&](Model& m) { m.addFrame(Frame("x", nj, 0, SE3::Identity(), OP_FRAME)); }},
      {"addFrame frame", [&](Model& m) { m.addFrame(Frame("x", 1, FrameIndex(nf), SE3::Identity(), OP_FRAME)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    Model model = before;
    // An index out of range gives std::out_of_range, whereas wrong sizes and broken tables give
    // std::invalid_argument. The two types are not related by inheritance, so callers can tell
    // them apart.
    EXPECT_THROW(c.second(model), std::out_of_range);
    EXPECT_TRUE(model == before);
    // Needed beside the comparison above, since operator== does not look at the supports while
    // check() does.
    EXPECT_TRUE(model.check());
  }
}

TEST(Model, FramesAndBodies) {
  Model model = smallModel();
  // Joint b is joint 2, and smallModel gave it a frame whose parent is the frame of its parent
  // joint a.
  const FrameIndex jf = model.getFrameId("b", JOINT);
  ASSERT_LT(jf, model.frames.size());
  EXPECT_EQ(model.frames[jf].parentJoint, 2u);
  EXPECT_EQ(model.frames[jf].parentFrame, model.getFrameId("a"));

  // For a body, -1 means the frame of the joint that carries it, here joint 2 itself. For a joint
  // frame it means the frame of the parent joint.
  const FrameIndex bf = model.addBodyFrame("b_body", 2, translation(0, 1, 0), -1);
  EXPECT_EQ(bf, FrameIndex(model.nframes - 1));
  EXPECT_EQ(model.frames[bf].type, BODY);
  EXPECT_EQ(model.frames[bf].parentFrame, jf);
  // Left out, the parent frame is frame 0 and is not looked up. Joint 3 had a frame already, and a
  // second one is accepted.
  const FrameIndex jf3 = model.addJointFrame(3);
  EXPECT_EQ(jf3, FrameIndex(model.nframes - 1));
  EXPECT_EQ(model.frames.back().parentFrame, 0u);

  // A body placed off the joint origin adds its inertia moved to the joint frame.
  const Inertia Y = Inertia::Random();
  const SE3 M = SE3::Random();
  const Inertia before = model.inertias[3];
  model.appendBodyToJoint(3, Y, M);
  EXPECT_TRUE(model.inertias[3].isApprox(before + Y.se3Action(M)));

  // addFrame adds the frame's inertia only when asked to.
  const Inertia I4 = model.inertias[4];
  model.addFrame(Frame("sensor", 4, 0, M, SENSOR, Y), false);
  EXPECT_TRUE(model.inertias[4] == I4);
  // Appending the inertia is the default. It is moved by the frame's placement before it is added,
  // just as appendBodyToJoint does.
  model.addFrame(Frame("op", 4, 0, M, OP_FRAME, Y));
  EXPECT_TRUE(model.inertias[4].isApprox(I4 + Y.se3Action(M)));
  EXPECT_EQ(model.nframes, int(model.frames.size()));
  EXPECT_TRUE(model.check());

  // One of the model's own frames added again, with the vector full so that the push moves it.
  model.frames.shrink_to_fit();
  const FrameIndex op = model.frames.size() - 1;
  // The copy is the reference value for the comparison below. The push may move the vector's
  // storage, after which a reference to the old element would dangle, and addFrame itself receives
  // exactly such a reference.
  const Frame copy = model.frames[op];
  // Computed before the call because it needs the inertia of joint 4 as it is now; the second
  // adding of the frame must add its inertia once more.
  const Inertia I4twice = model.inertias[4] + copy.inertia.se3Action(copy.placement);
  model.addFrame(model.frames[op], true);
  EXPECT_TRUE(model.frames.back() == copy);
  EXPECT_TRUE(model.inertias[4].isApprox(I4twice));
}

// A look-up that finds nothing returns the size of the vector it searched, not an error. The
// result must therefore be compared with that size before it is used as an index.
TEST(Model, LookUps) {
  Model model;
  EXPECT_EQ(model.getFrameId("anything"), 1u);  // only the universe frame
  // With frames and nframes emptied together, the miss value becomes 0, which in an ordinary model
  // would be the index of the universe frame.
  model.frames.clear();
  model.nframes = 0;
  EXPECT_EQ(model.getFrameId("anything"), 0u);
  EXPECT_FALSE(model.existFrame("anything"));

  model = smallModel();
  // The name twin now belongs to a body frame and a joint frame. A search by name alone is
  // ambiguous, but one that gives the type still has a single match.
  const FrameIndex bodyFrame = model.addBodyFrame("twin", 1, SE3::Identity(), -1);
  model.addFrame(Frame("twin", 1, 0, SE3::Identity(), JOINT), false);
  model.addFrame(Frame("nokind", 1, 0, SE3::Identity(), FrameType(0)), false);
  const std::size_t nf = model.frames.size();

  EXPECT_EQ(model.getFrameId("twin", BODY), bodyFrame);
  EXPECT_EQ(model.getBodyId("twin"), bodyFrame);
  EXPECT_FALSE(model.existFrame("twin", SENSOR));
  EXPECT_TRUE(model.existBodyName("twin"));
  try {
    model.getFrameId("twin");
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()),
              "Several frames match the filter - please specify the FrameType (name=\"twin\", type=\"31\")");
  }
  // Two body frames now share the name, so even the search limited to bodies is refused. The
  // number in the message is the filter that was used: 31 for the default one above, 8 for bodies.
  model.addBodyFrame("twin", 2, SE3::Identity(), -1);
  try {
    model.getBodyId("twin");
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()),
              "Several frames match the filter - please specify the FrameType (name=\"twin\", type=\"8\")");
  }
  // Misses give the size of the searched vector; a frame of no kind is never found.
  EXPECT_EQ(model.getFrameId("a", SENSOR), model.frames.size());
  EXPECT_EQ(model.getFrameId("nokind"), model.frames.size());
  EXPECT_FALSE(model.existFrame("nokind"));
  EXPECT_EQ(model.getBodyId("absent"), model.frames.size());
  EXPECT_EQ(model.getFrameId("TWIN"), model.frames.size());
  EXPECT_EQ(model.getFrameId(""), model.frames.size());
  // Shows that the misses above were compared with the current size: one body frame was added
  // after nf was taken.
  EXPECT_GT(model.frames.size(), nf);

  EXPECT_EQ(model.getJointId("c"), 3u);
  // Joint look-ups miss with the size of names and, like frame look-ups, distinguish upper and
  // lower case.
  EXPECT_EQ(model.getJointId("C"), model.names.size());
  EXPECT_EQ(model.getJointId("absent"), model.names.size());
  EXPECT_TRUE(model.existJointName("universe"));
  EXPECT_FALSE(model.existJointName(""));
  // Duplicate joint names are accepted. Unlike an ambiguous frame name, which throws, the look-up
  // then gives the lowest index, 3, and not the new joint 5.
  model.addJoint(1, JointModelRY(), SE3::Identity(), "c");
  EXPECT_EQ(model.getJointId("c"), 3u);  // the first of two
}

// A mimic joint adds nothing to nq and nv and shares the indices of the joint it follows, but has
// an entry of its own in the extended numbering. The four joints a, b, m, after therefore have nq
// = nv = 3 and nvExtended = 4, with extended starts 0, 1, 2 and 3.
TEST(Model, MimicJoints) {
  Model model;
  const JointIndex a = model.addJoint(0, JointModelRX(), SE3::Identity(), "a");
  const JointIndex b = model.addJoint(a, JointModelPZ(), SE3::Identity(), "b");
  const JointIndex m = model.addJoint(b, JointModelMimic(JointModelRY(), model.joints[a], 2., .5), SE3::Random(), "m");
  model.addJoint(m, JointModelRZ(), SE3::Identity(), "after");
  EXPECT_EQ(model.nq, 3);
  EXPECT_EQ(model.nv, 3);
  EXPECT_EQ(model.nvExtended, 4);
  EXPECT_EQ(model.nqs[m], 0);
  EXPECT_EQ(model.idx_qs[m], model.idx_qs[a]);
  EXPECT_EQ(model.idx_vExtendeds[m], 2);
  EXPECT_EQ(model.idx_vExtendeds[4], 3);
  EXPECT_EQ(model.mimicking_joints, std::vector<JointIndex>{m});
  EXPECT_EQ(model.mimicked_joints, std::vector<JointIndex>{a});
  // The list starts with the universe and then holds only the mimic joints on the path from the
  // root: m lies above joint 4, while b comes before any mimic and keeps just the 0.
  EXPECT_EQ(model.mimic_joint_supports[4], (IndexVector{0, m}));
  EXPECT_EQ(model.mimic_joint_supports[b], IndexVector{0});
  EXPECT_TRUE(model.check());
  // One flag for each of the nq = 3 entries; the mimic joint adds no flag.
  EXPECT_EQ(model.hasConfigurationLimit().size(), 3u);

  // A mimic must come after the joint it mimics.
  Model other;
  other.addJoint(0, JointModelRX(), SE3::Identity(), "a");
  JointModelMimic early(JointModelRX(), other.joints[1], 1., 0.);
  // Makes the mimic refer to joint 5. The model has only joint 1 and the new joint would become 2,
  // so the joint referred to does not come before it.
  early.jmodel.setIndexes(5, 0, 0, 0);
  const Model before = other;
  EXPECT_THROW(other.addJoint(1, early, SE3::Identity(), "m"), std::invalid_argument);
  EXPECT_TRUE(other == before);
}

// The expected flags follow the joints. In the configuration, FreeFlyer gives 3 true and 4 false,
// the composite 2 true, 2 false and 1 true, and the helical joint 1 true: 13 in all. In the
// tangent space the false runs shrink to 3 and 1, which gives 11.
TEST(Model, ConfigurationLimitFlags) {
  Model model;
  EXPECT_TRUE(model.hasConfigurationLimit().empty());
  EXPECT_TRUE(model.hasConfigurationLimitInTangent().empty());
  model.addJoint(0, JointModelFreeFlyer(), SE3::Identity(), "ff");
  JointModelComposite composite{JointModelPlanar()};
  composite.addJoint(JointModelRX());
  model.addJoint(1, composite, SE3::Identity(), "c");
  model.addJoint(2, JointModelHX(0.1), SE3::Identity(), "h");
  EXPECT_EQ(model.hasConfigurationLimit(),
            (std::vector<bool>{true, true, true, false, false, false, false, true, true, false, false, true, true}));
  EXPECT_EQ(model.hasConfigurationLimitInTangent(),
            (std::vector<bool>{true, true, true, false, false, false, true, true, false, true, true}));
}

TEST(Model, CheckRejectsInconsistentModelsNamingTheTable) {
  // Each break below starts from this model. Its correct tables include children {2, 4} and
  // support {0, 1, 4} for joint 4, and joint c starting at 8 in q and at 7 in v.
  const Model good = smallModel();
  ASSERT_TRUE(good.check());
  EXPECT_EQ(good.inconsistentTable(), nullptr);
  // (what is broken, the table that inconsistentTable names, the break)
  const std::vector<std::tuple<const char*, const char*, std::function<void(Model&)>>> breaks = {
      {"njoints", "joints", [](Model& m) { m.njoints += 1; }},
      {"nq", "lowerPositionLimit", [](Model& m) { m.nq += 1; }},
      {"nbodies", "nbodies", [](Model& m) { m.nbodies += 1; }},
      {"nframes", "frames", [](Model& m) { m.nframes += 1; }},
      {"names", "names", [](Model& m) { m.names.pop_back(); }},
      {"inertias", "inertias", [](Model& m) { m.inertias.push_back(Inertia::Zero()); }},
      {"parents order", "parents", [](Model& m) { m.parents[2] = 3; }},
      {"parent out of range", "parents", [](Model& m) { m.parents[2] = std::numeric_limits<JointIndex>::max(); }},
      {"supports", "supports", [](Model& m) { m.supports[3] = IndexVector{0, 3}; }},
      {"support out of range", "supports", [](Model& m) { m.supports[3] = IndexVector{0, 100}; }},
      {"children", "children", [](Model& m) { m.children[1].pop_back(); }},
      {"subtrees", "subtrees", [](Model& m) { m.subtrees[1].push_back(1); }},
      {"subtree root", "subtrees", [](Model& m) { m.subtrees[2][0] = 1; }},
      {"subtree of another branch", "subtrees", [](Model& m) { m.subtrees[2] = IndexVector{2, 4}; }},
      {"child of another joint", "children", [](Model& m) { m.children[1] = IndexVector{2, 3}; }},
      {"idx_qs", "idx_qs", [](Model& m) { m.idx_qs[2] += 1; }},
      {"idx_vs", "idx_vs", [](Model& m) { m.idx_vs[3] = 100; }},
      {"nqs", "nqs", [](Model& m) { m.nqs[4] = 7; }},
      {"nvs", "nvs", [](Model& m) { m.nvs[3] = 2; }},
      {"joint index", "joints", [](Model& m) { m.joints[2].setIndexes(2, 1, 1, 2); }},
      {"joint placed elsewhere", "joints", [](Model& m) { m.joints[4].setIndexes(4, 0, 0, 0); }},
      {"joint of another kind", "joints", [](Model& m) { m.joints[3] = JointModelFreeFlyer(); }},
      {"effortLimit", "effortLimit", [](Model& m) { m.effortLimit.resize(2); }},
      {"upperPositionLimit", "upperPositionLimit", [](Model& m) { m.upperPositionLimit.resize(m.nq + 1); }},
      {"reference configuration", "referenceConfigurations",
       [](Model& m) { m.referenceConfigurations["bad"] = VectorXd::Zero(1); }},
      {"mimic tables", "mimicking_joints", [](Model& m) { m.mimicking_joints.push_back(2); }},
      {"frame parent", "frames", [](Model& m) { m.frames[1].parentJoint = 99; }},
  };
  for (const auto& b : breaks) {
    SCOPED_TRACE(std::get<0>(b));
    Model model = good;
    std::get<2>(b)(model);
    EXPECT_FALSE(model.check());
    // An ASSERT rather than an EXPECT: a null result means that the break went unnoticed, and the
    // test stops there.
    ASSERT_NE(model.inconsistentTable(), nullptr);
    EXPECT_STREQ(model.inconsistentTable(), std::get<1>(b));
  }
}

TEST(Model, TablesCheckStampTravelsWithTheTables) {
  Model model = smallModel();
  // The value is arbitrary; it only has to differ from the 0 that a moved-from model must show.
  model.tablesChecked.value = 7;
  Model copy = model;
  EXPECT_EQ(copy.tablesChecked.value, 7u);
  Model moved = std::move(model);
  EXPECT_EQ(moved.tablesChecked.value, 7u);
  // The move has to reset the stamp of its source explicitly, since moving a plain number leaves
  // the source's value in place. Otherwise the emptied model would still carry the stamp of tables
  // it no longer has.
  EXPECT_EQ(model.tablesChecked.value, 0u);  // the moved-from model's tables are gone
  copy.tablesChecked.value = 1;
  EXPECT_TRUE(copy == moved);  // not compared
}

TEST(Model, CompositeChildrenMustFollowTheCompositeTables) {
  Model model;
  JointModelComposite composite{JointModelPlanar()};
  composite.addJoint(JointModelRX());
  model.addJoint(0, composite, SE3::Identity(), "c");
  model.addJoint(1, JointModelRY(), SE3::Identity(), "r");
  ASSERT_TRUE(model.check());
  Model edited = model;
  // Children count from 0, so this replaces the RX by a FreeFlyer inside joint 1 while the
  // composite keeps the sizes 5 and 4 worked out for Planar and RX. The tables of the model itself
  // are untouched; only a check that looks into the composite can see the mismatch.
  boost::get<JointModelComposite>(edited.joints[1].toVariant()).joints[1] = JointModelFreeFlyer();
  EXPECT_STREQ(edited.inconsistentTable(), "joints");
}

// A workspace shaped as the model's check expects, filled the way a workspace of that model is.
struct Dims {
  long d[3];
  long dimension(int i) const { return d[i]; }
};
// Model::check accepts any type with the members it reads, so the names and element access here
// must stay as the check expects them. A table the check starts to read has to be added here and
// filled in the constructor.
struct FakeData {
  std::vector<int> joints;
  std::vector<Motion> a, a_gf, v;
  std::vector<Force> f;
  std::vector<SE3> oMi, liMi, iMf, oMf;
  std::vector<Inertia> Ycrb;
  std::vector<Eigen::Matrix<double, 6, 6>> Yaba;
  std::vector<Eigen::Matrix<double, 6, Eigen::Dynamic>> Fcrb;
  std::vector<Vector3d> com, vcom, acom;
  std::vector<double> mass;
  VectorXd tau, nle, ddq, u, D, workVector, torque_residual, dq_after;
  Eigen::MatrixXd M, U, J, Ag, Jcom;
  // The second derivatives start with extents 0, 0, 0, which the check accepts as empty.
  // kinematic_hessians has no such empty form here and is given its extents in the constructor.
  Dims kinematic_hessians, d2tau_dqdq{}, d2tau_dvdv{}, d2tau_dqdv{}, d2tau_dadq{};
  std::vector<int> lastChild, nvSubtree, parents_fromRow, mimic_parents_fromRow, non_mimic_parents_fromRow,
      idx_vExtended_to_idx_v_fromRow, nvSubtree_fromRow, start_idx_v_fromRow, end_idx_v_fromRow;
  std::vector<JointIndex> mimic_subtree_joint;

  explicit FakeData(const Model& m) {
    const std::size_t n = m.njoints;
    // The two sizes differ once a mimic joint is present. J and the fromRow vectors go by
    // nvExtended, the other matrices by nv; mixing them up would pass for smallModel and fail with
    // a mimic.
    const int nv = m.nv, nvE = m.nvExtended;
    joints.resize(n);
    a.resize(n), a_gf.resize(n), v.resize(n), f.resize(n), oMi.resize(n), liMi.resize(n), iMf.resize(n);
    Ycrb.resize(n), Yaba.resize(n), com.resize(n), vcom.resize(n), acom.resize(n), mass.resize(n);
    Fcrb.assign(n, Eigen::Matrix<double, 6, Eigen::Dynamic>::Zero(6, nv));
    oMf.resize(m.nframes);
    for (VectorXd* x : {&tau, &nle, &ddq, &u, &D, &workVector, &torque_residual, &dq_after}) x->setZero(nv);
    M.setZero(nv, nv), U.setZero(nv, nv), Ag.setZero(6, nv), Jcom.setZero(3, nv), J.setZero(6, nvE);
    kinematic_hessians = Dims{{6, nv, nv}};
    lastChild.resize(n), nvSubtree.resize(n);
    for (std::vector<int>* x : {&parents_fromRow, &mimic_parents_fromRow, &non_mimic_parents_fromRow,
                                &idx_vExtended_to_idx_v_fromRow, &nvSubtree_fromRow, &start_idx_v_fromRow,
                                &end_idx_v_fromRow})
      x->assign(nvE, -1);
    for (int j = int(n) - 1; j >= 0; --j) {
      // The last entry of a subtree list is its highest joint index. A leaf has only itself in the
      // list and so is its own last child.
      lastChild[j] = m.subtrees[j].back();
      nvSubtree[j] = 0;
      // Sums nvs over the joint and everything below it. Joint 2 of smallModel gets 6 + 1 = 7; a
      // mimic joint contributes 0.
      for (JointIndex k : m.subtrees[j]) nvSubtree[j] += m.nvs[k];
    }
    for (std::size_t j = 1; j < n; ++j) {
      const int r = m.idx_vExtendeds[j];
      // A joint that starts at the very end of the extended rows has no row of its own, and
      // writing to it would run past the vectors.
      if (r >= nvE) continue;
      // Only the first row of a joint is filled here; the further rows of a larger joint keep -1.
      nvSubtree_fromRow[r] = nvSubtree[j];
      const JointModel& P = m.joints[m.parents[j]];
      // Row 0 has nothing before it, so its parent entries stay -1. The subtree size was written
      // above because row 0 needs that one.
      if (r == 0) continue;
      // The last row of the parent joint, or -1 under the universe. For joint c of smallModel the
      // parent starts at row 1 and has 6 rows, so row 7 gets 1 + 6 - 1 = 6.
      const int e = m.parents[j] == 0 ? -1 : P.idx_vExtended() + P.nvExtended() - 1;
      // The same value also goes into exactly one of the two split vectors, depending on whether
      // the parent is a mimic; the other keeps -1 in that row.
      parents_fromRow[r] = e;
      (internal::asMimic(P) ? mimic_parents_fromRow : non_mimic_parents_fromRow)[r] = e;
    }
    for (JointIndex mj : m.mimicking_joints) {
      JointIndex first = 0;
      // Starts at 1 to skip the mimic joint itself, the first entry of its own subtree. The result
      // is the first joint below it with nv other than 0, or 0 if there is none.
      for (std::size_t k = 1; k < m.subtrees[mj].size(); ++k)
        if (m.nvs[m.subtrees[mj][k]] != 0) {
          first = m.subtrees[mj][k];
          break;
        }
      mimic_subtree_joint.push_back(first);
    }
  }
};

// With the mimic as joint 5 and a revolute under it as joint 6, the model has nv = 10 and
// nvExtended = 11. The revolute is there so that the tables of mimic parents and mimic subtrees
// hold something other than their defaults.
TEST(Model, CheckOfAWorkspace) {
  Model model = smallModel();
  const JointIndex m = model.addJoint(1, JointModelMimic(JointModelRY(), model.joints[1], 1., 0.), SE3::Identity(), "m");
  model.addJoint(m, JointModelRZ(), SE3::Identity(), "under_mimic");
  const FakeData good(model);
  EXPECT_TRUE(model.check(good));

  // Each break alters one member of a fitting workspace. lastChild[1] should be 6, so 2 is a valid
  // joint but the wrong one. Row 1 has its parent in row 0, so 5 is a valid row but the wrong one.
  // The check must compare values, not just ranges.
  const std::vector<std::pair<const char*, std::function<void(FakeData&)>>> breaks = {
      {"1 joints", [](FakeData& d) { d.joints.pop_back(); }},
      {"2 Fcrb columns", [](FakeData& d) { d.Fcrb[1].resize(6, 1); }},
      {"3 mass", [](FakeData& d) { d.mass.push_back(0); }},
      {"4 workVector short", [](FakeData& d) { d.workVector.resize(1); }},
      {"4 U", [](FakeData& d) { d.U.resize(1, 1); }},
      {"5 J", [](FakeData& d) { d.J.resize(6, 1); }},
      {"5 hessians", [](FakeData& d) { d.kinematic_hessians.d[2] = 1; }},
      {"5 d2tau_dqdq one extent short", [nv = long(model.nv)](FakeData& d) { d.d2tau_dqdq = Dims{{nv, nv, 1}}; }},
      {"5 d2tau_dvdv empty along one extent", [nv = long(model.nv)](FakeData& d) { d.d2tau_dvdv = Dims{{0, nv, nv}}; }},
      {"5 d2tau_dqdv of another nv", [nv = long(model.nv)](FakeData& d) { d.d2tau_dqdv = Dims{{nv + 1, nv + 1, nv + 1}}; }},
      {"5 d2tau_dadq of the hessians' shape", [nv = long(model.nv)](FakeData& d) { d.d2tau_dadq = Dims{{6, nv, nv}}; }},
      {"6 oMf", [](FakeData& d) { d.oMf.pop_back(); }},
      {"7 fromRow", [](FakeData& d) { d.start_idx_v_fromRow.pop_back(); }},
      {"9 lastChild too large", [](FakeData& d) { d.lastChild[1] = 100; }},
      {"9 lastChild negative", [](FakeData& d) { d.lastChild[1] = -1; }},
      {"9 nvSubtree", [](FakeData& d) { d.nvSubtree[2] += 1; }},
      {"9 lastChild short of the subtree", [](FakeData& d) { d.lastChild[1] = 2; }},
      {"9 parents_fromRow", [](FakeData& d) { d.parents_fromRow[1] = 5; }},
      {"9 row 0", [](FakeData& d) { d.non_mimic_parents_fromRow[0] = 0; }},
      {"10 mimic_subtree_joint", [](FakeData& d) { d.mimic_subtree_joint[0] = 0; }},
      {"10 mimic_subtree_joint short", [](FakeData& d) { d.mimic_subtree_joint.clear(); }},
  };
  for (const auto& b : breaks) {
    SCOPED_TRACE(b.first);
    FakeData data = good;
    b.second(data);
    EXPECT_FALSE(model.check(data));
  }
  FakeData longer = good;
  // workVector may be longer than nv, here 13 entries for 10, but not shorter, as the case with
  // one entry above shows.
  longer.workVector.resize(model.nv + 3);
  EXPECT_TRUE(model.check(longer));
  // A workspace that fits is refused with a model whose own tables were broken since.
  for (const std::function<void(Model&)>& edit :
       std::vector<std::function<void(Model&)>>{[](Model& e) { e.supports[3] = IndexVector{0, 100}; },
                                                [](Model& e) { e.subtrees[1].pop_back(); },
                                                [](Model& e) { e.idx_vs[2] += 1; }}) {
    Model edited = model;
    edit(edited);
    EXPECT_FALSE(edited.check(good));
  }
  // The second derivatives of tau, each empty or nv x nv x nv, in any mix.
  const Dims full{{long(model.nv), long(model.nv), long(model.nv)}};
  FakeData filled = good;
  // Two of the four are filled and two are empty. Each is judged by itself, so a mix is accepted,
  // whereas one partly empty array, such as 0 x nv x nv above, is not.
  filled.d2tau_dqdq = filled.d2tau_dadq = full;
  EXPECT_TRUE(model.check(filled));
  filled.d2tau_dvdv = filled.d2tau_dqdv = full;
  EXPECT_TRUE(model.check(filled));

  const Model universe;
  // The smallest case: one joint, nv = 0 and no rows, so every loop over rows and mimics in the
  // constructor is skipped.
  EXPECT_TRUE(universe.check(FakeData(universe)));
  // The workspace was built for 7 joints and the model now has 8; a workspace has to be built
  // again after a joint is added.
  model.addJoint(0, JointModelRX(), SE3::Identity(), "one more");
  EXPECT_FALSE(model.check(good));
}

TEST(Model, Equality) {
  const Model base = smallModel();
  // The last value of each case is the expected result of ==. The supports and the inertia and
  // placement of joint 0 are left out of the comparison. The joint kind case sets the indexes 4,
  // 9, 8, 8 that joint d already had, so that only the kind differs.
  const std::vector<std::tuple<const char*, std::function<void(Model&)>, bool>> cases = {
      {"copy", [](Model&) {}, true},
      {"supports", [](Model& m) { m.supports[1].push_back(7); }, true},
      {"mimic supports", [](Model& m) { m.mimic_joint_supports[1].push_back(7); }, true},
      {"universe inertia", [](Model& m) { m.inertias[0] = Inertia::Random(); }, true},
      {"universe placement", [](Model& m) { m.jointPlacements[0] = SE3::Random(); }, true},
      {"inertia", [](Model& m) { m.inertias[2] = Inertia::Random(); }, false},
      {"placement", [](Model& m) { m.jointPlacements[1] = SE3::Random(); }, false},
      {"name", [](Model& m) { m.name = "other"; }, false},
      {"joint name", [](Model& m) { m.names[1] = "z"; }, false},
      {"gravity", [](Model& m) { m.gravity.angular()[0] = 1; }, false},
      {"armature nan", [](Model& m) { m.armature[0] = std::nan(""); }, false},
      {"friction", [](Model& m) { m.friction[1] = 1; }, false},
      {"frame", [](Model& m) { m.frames[1].placement = SE3::Random(); }, false},
      {"joint kind", [](Model& m) { m.joints[4] = JointModelRY(); m.joints[4].setIndexes(4, 9, 8, 8); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::get<0>(c));
    Model model = base;
    std::get<1>(c)(model);
    EXPECT_EQ(model == base, std::get<2>(c));
    EXPECT_EQ(model != base, !std::get<2>(c));
  }
  Model nan = base;
  nan.armature[0] = std::nan("");
  // A NaN differs from itself, so a model that holds one is not equal even to its own copy. Do not
  // use == to confirm a copy of such a model.
  EXPECT_FALSE(nan == Model(nan));

  // Reference configurations compare by value in key order, not by name.
  Model r1 = base, r2 = base;
  r1.referenceConfigurations["a"] = VectorXd::Ones(base.nq);
  r2.referenceConfigurations["b"] = VectorXd::Ones(base.nq);
  // Both maps have one entry with the same values under the keys a and b; the keys set the order
  // of comparison but are not compared themselves.
  EXPECT_TRUE(r1 == r2);
  r2.referenceConfigurations["b"][0] = 2;
  EXPECT_FALSE(r1 == r2);

  // A joint's parameters count: the pitch of every helical kind, a mimic's scaling and offset.
  auto helical = [](const JointModel& j) {
    Model m;
    m.addJoint(0, j, SE3::Identity(), "h");
    return m;
  };
  EXPECT_TRUE(helical(JointModelHX(0.1)) == helical(JointModelHX(0.1)));
  EXPECT_FALSE(helical(JointModelHX(0.1)) == helical(JointModelHX(0.2)));
  EXPECT_FALSE(helical(JointModelHelicalUnaligned(Vector3d::UnitX(), 0.1)) ==
               helical(JointModelHelicalUnaligned(Vector3d::UnitX(), 0.2)));

  auto mimicModel = [](double scaling, double offset) {
    Model m;
    m.addJoint(0, JointModelRX(), SE3::Identity(), "a");
    m.addJoint(1, JointModelMimic(JointModelRX(), m.joints[1], scaling, offset), SE3::Identity(), "m");
    return m;
  };
  EXPECT_TRUE(mimicModel(2., 0.5) == mimicModel(2., 0.5));
  EXPECT_FALSE(mimicModel(1., 0.5) == mimicModel(2., 0.5));
  EXPECT_FALSE(mimicModel(2., 0.) == mimicModel(2., 0.5));
}

// A cast to the same scalar type must give back an equal model. It therefore has to carry over
// what lies inside a joint: the children and placements of a composite, and the scaling, offset
// and inner joint of a mimic.
TEST(Model, CastRebuildsAnEqualModel) {
  Model model = smallModel();
  JointModelComposite composite(JointModelPlanar(), SE3::Random());
  composite.addJoint(JointModelRX(), SE3::Random());
  model.addJoint(2, composite, SE3::Random(), "comp");
  const JointIndex m = model.addJoint(1, JointModelMimic(JointModelRX(), model.joints[1], 2., 1.), SE3::Identity(), "m");
  const Model cast = model.cast<double>();
  EXPECT_TRUE(cast == model);
  const JointModelMimic* mimic = internal::asMimic(cast.joints[m]);
  // Stops the test if the cast lost the mimic type, as the lines below dereference the pointer.
  ASSERT_NE(mimic, nullptr);
  EXPECT_EQ(mimic->scaling(), 2.);
  EXPECT_EQ(mimic->offset(), 1.);
  // The mimic and its inner joint both refer to joint 1, which starts at 0 in q and v. Equality of
  // the models was checked above; these lines pin down the actual values, so a fault shared by
  // both sides would still show.
  EXPECT_EQ(mimic->idx_q(), model.idx_qs[1]);
  EXPECT_EQ(mimic->jmodel.idx_q(), 0);
  EXPECT_EQ(mimic->jmodel.idx_v(), 0);
  EXPECT_EQ(mimic->jmodel.id(), 1u);
  EXPECT_EQ(mimic->jmodel.which(), internal::asMimic(model.joints[m])->jmodel.which());
}

TEST(Model, TextForm) {
  std::ostringstream universe;
  universe << Model();
  EXPECT_EQ(universe.str(), "Nb joints = 1 (nq=0,nv=0)\n  Joint 0 universe: parent=0\n");
  std::ostringstream small;
  // The totals are those of smallModel, nq = 10 and nv = 9. Each line gives the parent's index,
  // not its name, and the last one has no extra line break after it.
  small << smallModel();
  EXPECT_EQ(small.str(),
            "Nb joints = 5 (nq=10,nv=9)\n  Joint 0 universe: parent=0\n  Joint 1 a: parent=0\n"
            "  Joint 2 b: parent=1\n  Joint 3 c: parent=2\n  Joint 4 d: parent=1\n");
}

TEST(Model, CopiesAreIndependent) {
  const Model model = smallModel();
  Model copy(model);
  copy.name = "copy";
  copy.lowerPositionLimit[0] = -7;
  copy.frames[1].name = "renamed";
  EXPECT_EQ(model.name, "");
  EXPECT_NE(model.lowerPositionLimit[0], -7);
  EXPECT_EQ(model.frames[1].name, "a");
  // The aliases of a copied frame refer to the copy.
  Frame f = copy.frames[1];
  // Writing through the alias must change f itself. An alias still bound to the source would raise
  // the parent joint of copy.frames[1] from 1 to 3.
  f.parent = 3;
  EXPECT_EQ(f.parentJoint, 3u);
  EXPECT_EQ(copy.frames[1].parentJoint, 1u);
}

TEST(Model, AssignmentsAndMovesKeepEveryMember) {
  // a growing vector of models moves them rather than copying
  static_assert(std::is_nothrow_move_constructible<Model>::value && std::is_nothrow_move_assignable<Model>::value,
                "model moves must not throw");
  const Model model = smallModel();
  Model assigned;
  assigned = model;
  EXPECT_TRUE(assigned == model);
  // From here on assigned is a moved-from object and is not read again; the comparison goes to the
  // untouched original.
  Model moved(std::move(assigned));
  EXPECT_TRUE(moved == model);
  Model moveAssigned;
  moveAssigned = std::move(moved);
  EXPECT_TRUE(moveAssigned == model);
  // Repeats part of the comparison above on purpose: two models that lost the same member would
  // need a direct look to be noticed.
  EXPECT_EQ(moveAssigned.names, model.names);
}

TEST(ModelFrame, ConstructionEqualityAndCast) {
  const Frame empty;
  EXPECT_EQ(empty.name, "");
  EXPECT_EQ(empty.parentJoint, 0u);
  EXPECT_EQ(empty.parentFrame, 0u);
  EXPECT_EQ(int(empty.type), 0);
  EXPECT_EQ(empty.inertia.mass(), 0.);
  EXPECT_TRUE(empty.inertia.lever().isZero());
  EXPECT_TRUE(empty.inertia.inertia().matrix().isZero());

  const SE3 M = SE3::Random();
  const Inertia Y = Inertia::Random();
  // This constructor takes no parent frame and no inertia, and fills in frame 0 and a zero
  // inertia.
  const Frame noParentFrame("f", 1, M, BODY);
  EXPECT_EQ(noParentFrame.parentFrame, 0u);
  EXPECT_TRUE(noParentFrame.inertia == Inertia::Zero());
  const Frame full("f", 1, 2, M, BODY, Y);
  EXPECT_EQ(full.parentFrame, 2u);
  EXPECT_TRUE(full.inertia == Y);

  // Every field takes part in the comparison, so each single change must make the frames differ.
  // The parentFrame case writes through previousFrame, which also shows that the alias reaches the
  // field that is compared.
  const std::vector<std::pair<const char*, std::function<void(Frame&)>>> changes = {
      {"name", [](Frame& f) { f.name = "g"; }},
      {"parentJoint", [](Frame& f) { f.parentJoint = 3; }},
      {"parentFrame", [](Frame& f) { f.previousFrame = 3; }},
      {"placement", [](Frame& f) { f.placement.translation()[0] += 1; }},
      {"type", [](Frame& f) { f.type = SENSOR; }},
      {"inertia", [](Frame& f) { f.inertia = Inertia::Random(); }},
      {"nan", [](Frame& f) { f.placement.translation()[1] = std::nan(""); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.first);
    Frame frame(full);
    EXPECT_TRUE(frame == full);
    c.second(frame);
    EXPECT_FALSE(frame == full);
    EXPECT_TRUE(frame != full);
  }
  Frame cast = full.cast<double>();
  EXPECT_TRUE(cast == full);
  cast.parent = 5;  // the alias refers to the cast's own field
  EXPECT_EQ(cast.parentJoint, 5u);
  EXPECT_EQ(full.parentJoint, 1u);
  Frame assigned;
  assigned = full;
  EXPECT_TRUE(assigned == full);
  // Written after an assignment, the alias must still belong to the assigned frame, not to the one
  // it was assigned from.
  assigned.previousFrame = 9;
  EXPECT_EQ(assigned.parentFrame, 9u);
}

// Joint 2 passed to the edits exists, so the refusal is about the broken tables: it is
// std::invalid_argument and not the std::out_of_range of a bad index.
TEST(Model, EditingAModelWithBrokenTablesIsRefused) {
  const std::vector<std::pair<const char*, std::function<void(Model&)>>> breaks = {
      {"supports shrunk", [](Model& m) { m.supports.pop_back(); }},
      {"parent out of range", [](Model& m) { m.parents[2] = 50; }},
      {"support entry out of range", [](Model& m) { m.supports[2].push_back(50); }},
      {"names shrunk", [](Model& m) { m.names.pop_back(); }},
  };
  for (const auto& b : breaks) {
    SCOPED_TRACE(b.first);
    Model model = smallModel();
    b.second(model);
    // Copied after the break, so the sizes compared below show what the refused edits did and not
    // what the break did.
    const Model before = model;
    EXPECT_THROW(model.addJoint(2, JointModelRX(), SE3::Identity(), "x"), std::invalid_argument);
    EXPECT_THROW(model.addJointFrame(2, -1), std::invalid_argument);
    EXPECT_THROW(model.addBodyFrame("x", 2, SE3::Identity(), -1), std::invalid_argument);
    EXPECT_FALSE(model.check());
    EXPECT_EQ(model.frames.size(), before.frames.size());
    EXPECT_EQ(model.joints.size(), before.joints.size());
  }
  // The workspace check answers false instead of reading past the model's tables.
  Model model = smallModel();
  // Built while the model is intact, because the constructor itself indexes the tables through
  // parents and nvs.
  const FakeData data(model);
  // Parent 70 lies far past the 5 joints, so following it would read outside the vectors; the
  // answer has to be false before any such access.
  model.parents[3] = 70;
  EXPECT_FALSE(model.check(data));
  model = smallModel();
  model.nvs.pop_back();
  EXPECT_FALSE(model.check(data));
}

}  // namespace model_tests
