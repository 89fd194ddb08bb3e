// The sample models: sizes, names, body frames, tree tables and the model's own consistency check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "velkor/multibody/sample-models.hpp"

namespace model_samples_tests {

using namespace velkor;

// Body names of one limb. The humanoid test reuses them with a prefix for each arm and leg.
const std::vector<std::string> kManipulatorBodies = {"shoulder1_body", "elbow_body",    "wrist1_body",
                                                     "upperarm_body",  "lowerarm_body", "effector_body"};

// Tables that every model must satisfy, checked directly rather than through check().
void expectTreeTables(const Model& model) {
  // Walks the joints in index order, so each support path is checked against its parent's, which
  // was checked before it.
  for (JointIndex j = 1; j < JointIndex(model.njoints); ++j) {
    SCOPED_TRACE(model.names[j]);
    const JointIndex p = model.parents[j];
    EXPECT_LT(p, j);
    // A joint's support is its parent's path with the joint itself added. On the manipulator,
    // joint 2 has {0, 1, 2} because joint 1 has {0, 1}.
    IndexVector support = model.supports[p];
    support.push_back(j);
    EXPECT_EQ(model.supports[j], support);
    EXPECT_EQ(model.subtrees[j].front(), j);
    // Cross-checks the two tables: a joint listed in the subtree of j must have j on its own path
    // to the universe.
    for (JointIndex k : model.subtrees[j]) {
      const IndexVector& s = model.supports[k];
      EXPECT_NE(std::find(s.begin(), s.end(), j), s.end());
    }
    // The indices are stored both in the joint and in the model's tables, and the copies must
    // agree, for mimic joints too.
    EXPECT_EQ(model.joints[j].idx_q(), model.idx_qs[j]);
    EXPECT_EQ(model.joints[j].idx_v(), model.idx_vs[j]);
    EXPECT_EQ(model.frames[model.getFrameId(model.names[j], JOINT)].parentJoint, j);
  }
}

TEST(ModelSamples, Manipulator) {
  for (bool mimic : {false, true}) {
    SCOPED_TRACE(mimic);
    Model model;
    buildModels::manipulator(model, mimic);
    EXPECT_EQ(model.njoints, 7);
    EXPECT_EQ(model.nbodies, 7);
    EXPECT_EQ(model.nq, mimic ? 5 : 6);
    EXPECT_EQ(model.nv, mimic ? 5 : 6);
    // The extended size counts the mimic joint's own velocity, so it stays 6 while nv drops to 5.
    EXPECT_EQ(model.nvExtended, 6);
    EXPECT_EQ(model.names, (std::vector<std::string>{"universe", "shoulder1_joint", "shoulder2_joint",
                                                     "shoulder3_joint", "elbow_joint", "wrist1_joint",
                                                     "wrist2_joint"}));
    EXPECT_EQ(model.parents, (std::vector<JointIndex>{0, 0, 1, 2, 3, 4, 5}));
    // As a mimic, wrist2 has no entry of its own and shares index 4 with wrist1; otherwise it
    // takes index 5.
    EXPECT_EQ(model.idx_qs, (std::vector<int>{0, 0, 1, 2, 3, 4, mimic ? 4 : 5}));
    EXPECT_EQ(model.subtrees[4], (IndexVector{4, 5, 6}));
    EXPECT_EQ(model.supports[6], (IndexVector{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(model.mimicking_joints, mimic ? std::vector<JointIndex>{6} : std::vector<JointIndex>{});
    EXPECT_EQ(model.mimicked_joints, mimic ? std::vector<JointIndex>{5} : std::vector<JointIndex>{});
    EXPECT_EQ(model.lowerPositionLimit.size(), model.nq);
    EXPECT_EQ(model.effortLimit.size(), model.nv);
    for (const std::string& body : kManipulatorBodies) {
      EXPECT_TRUE(model.existBodyName(body)) << body;
      EXPECT_LT(model.getBodyId(body), model.frames.size()) << body;
    }
    EXPECT_EQ(model.frames[model.getBodyId("effector_body")].parentJoint, 6u);
    EXPECT_GT(model.inertias[3].mass(), 1.);  // the upper arm hangs on shoulder3
    expectTreeTables(model);
    EXPECT_TRUE(model.check());
  }
}

TEST(ModelSamples, Humanoid) {
  for (bool freeFlyer : {true, false}) {
    SCOPED_TRACE(freeFlyer);
    Model model;
    buildModels::humanoid(model, freeFlyer);
    // 30 is the universe, the root joint, four limbs of six joints, and four more for chest and
    // head. The root adds 7 configuration entries but 6 velocities, because its orientation is a
    // quaternion; the other 28 joints add one of each.
    EXPECT_EQ(model.njoints, freeFlyer ? 30 : 29);
    EXPECT_EQ(model.nq, freeFlyer ? 35 : 28);
    EXPECT_EQ(model.nv, freeFlyer ? 34 : 28);
    EXPECT_EQ(model.existJointName("root_joint"), freeFlyer);
    for (const char* prefix : {"rleg_", "lleg_", "rarm_", "larm_"})
      for (const std::string& body : kManipulatorBodies) {
        const std::string name = prefix + body;
        EXPECT_TRUE(model.existBodyName(name)) << name;
        EXPECT_LT(model.getBodyId(name), model.frames.size()) << name;
      }
    for (const char* body : {"chest1_body", "head2_body", "chest2_body"})
      EXPECT_LT(model.getBodyId(body), model.frames.size()) << body;
    // The arms and the head hang on the chest, the legs on the root.
    const JointIndex chest2 = model.getJointId("chest2_joint");
    EXPECT_EQ(model.parents[model.getJointId("rarm_shoulder1_joint")], chest2);
    EXPECT_EQ(model.parents[model.getJointId("head1_joint")], chest2);
    // Without a free flyer there is no root joint, so the legs hang directly on the universe.
    EXPECT_EQ(model.parents[model.getJointId("lleg_shoulder1_joint")], freeFlyer ? 1u : 0u);
    // The subtree holds chest2 itself, the two arms of six joints and the two head joints.
    EXPECT_EQ(model.subtrees[chest2].size(), 1u + 12u + 2u);
    expectTreeTables(model);
    EXPECT_TRUE(model.check());
  }
}

TEST(ModelSamples, HumanoidRandom) {
  for (bool freeFlyer : {true, false})
    for (bool mimic : {false, true}) {
      SCOPED_TRACE(std::to_string(freeFlyer) + std::to_string(mimic));
      Model model;
      buildModels::humanoidRandom(model, freeFlyer, mimic);
      // Configuration and velocity sizes of the free flyer, which are added to the 28
      // single-degree joints.
      const int base = freeFlyer ? 7 : 0, baseV = freeFlyer ? 6 : 0;
      EXPECT_EQ(model.njoints, 1 + (freeFlyer ? 1 : 0) + 4 * 6 + 4);
      // The mimic takes one entry from nq and nv. With a free flyer and a mimic that gives nq = 7
      // + 28 - 1 = 34 and nv = 33, while nvExtended stays at 34.
      EXPECT_EQ(model.nq, base + 28 - (mimic ? 1 : 0));
      EXPECT_EQ(model.nv, baseV + 28 - (mimic ? 1 : 0));
      EXPECT_EQ(model.nvExtended, baseV + 28);
      for (const char* limb : {"lleg", "rleg", "larm", "rarm"})
        for (int k = 1; k <= 6; ++k) {
          const std::string stem = limb + std::to_string(k);
          EXPECT_TRUE(model.existJointName(stem + "_joint")) << stem;
          EXPECT_TRUE(model.existBodyName(stem + "_body")) << stem;
        }
      if (mimic) {
        // An ASSERT, because the next line reads the first element and an empty list would be read
        // out of bounds.
        ASSERT_EQ(model.mimicking_joints.size(), 1u);
        EXPECT_EQ(model.mimicking_joints[0], model.getJointId("rarm6_joint"));
        EXPECT_EQ(model.mimicked_joints[0], model.getJointId("rarm5_joint"));
      }
      expectTreeTables(model);
      EXPECT_TRUE(model.check());
    }
}

}  // namespace model_samples_tests
