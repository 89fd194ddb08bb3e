// The Delassus matrix by the tree recursion against the dense J M^-1 J^T on the humanoid (point and frame
// constraints, on one body and between two), with damping, the damped inverse against the dense inverse,
// the refusals made before anything is written, and the branch algorithm of the damped inverse against both.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/cpp/velkor/dynamics-test-models.hpp"
#include "velkor/algorithm/constraint-jacobian.hpp"
#include "velkor/algorithm/crba.hpp"
#include "velkor/algorithm/delassus.hpp"
#include "velkor/algorithm/jacobian.hpp"
#include "velkor/algorithm/kinematics.hpp"

namespace algorithm_delassus_tests {

using namespace velkor;
using velkor::dynamics_testing::randomConfiguration;

struct Contact {
  ContactType type;
  const char* joint1;
  const char* joint2;  // nullptr: the world
  ReferenceFrame frame;
};

const std::vector<std::pair<const char*, std::vector<Contact>>> kContactSets = {
    {"feet, frames",
     {{CONTACT_6D, "rleg_wrist2_joint", nullptr, LOCAL}, {CONTACT_6D, "lleg_wrist2_joint", nullptr, LOCAL_WORLD_ALIGNED}}},
    {"feet and hand, points",
     {{CONTACT_3D, "rleg_wrist2_joint", nullptr, LOCAL},
      {CONTACT_3D, "lleg_wrist2_joint", nullptr, LOCAL_WORLD_ALIGNED},
      {CONTACT_3D, "rarm_wrist2_joint", nullptr, LOCAL}}},
    {"one foot as frame and point, undefined between",
     {{CONTACT_6D, "rleg_wrist2_joint", nullptr, LOCAL},
      {CONTACT_UNDEFINED, "chest2_joint", nullptr, LOCAL},
      {CONTACT_3D, "rleg_wrist2_joint", nullptr, LOCAL}}},
    {"hand on hand, point and frame; foot",
     {{CONTACT_3D, "rarm_wrist2_joint", "larm_wrist2_joint", LOCAL},
      {CONTACT_6D, "rleg_wrist2_joint", nullptr, LOCAL},
      {CONTACT_6D, "larm_wrist1_joint", "rarm_wrist1_joint", LOCAL_WORLD_ALIGNED}}},
    {"hand on hand, point in world axes", {{CONTACT_3D, "rarm_wrist2_joint", "lleg_wrist2_joint", LOCAL_WORLD_ALIGNED}}},
};

RigidConstraintModelVector contactsOf(const Model& model, const std::vector<Contact>& set) {
  RigidConstraintModelVector cms;
  for (const Contact& c : set)
    cms.emplace_back(c.type, model, model.getJointId(c.joint1), SE3::Random(),
                     c.joint2 ? model.getJointId(c.joint2) : JointIndex(0), SE3::Random(), c.frame);
  return cms;
}

RigidConstraintDataVector datasOf(const RigidConstraintModelVector& cms) {
  RigidConstraintDataVector cds;
  for (const auto& cm : cms) cds.push_back(cm.createData());
  return cds;
}

// G = J M^-1 J^T from dense products.
Eigen::MatrixXd denseDelassus(const Model& model, const Eigen::VectorXd& q, const RigidConstraintModelVector& cms) {
  Data data(model);
  RigidConstraintDataVector cds = datasOf(cms);
  computeJointJacobians(model, data, q);
  Eigen::MatrixXd J = Eigen::MatrixXd::Zero(constraintTotalSize(cms), model.nv);
  getConstraintsJacobian(model, data, cms, cds, J);
  crba(model, data, q);
  const Eigen::MatrixXd M = data.M.selfadjointView<Eigen::Upper>();
  return J * M.ldlt().solve(J.transpose());
}

TEST(Delassus, MatchesDenseProductsWithAndWithoutDamping) {
  Model model;
  buildModels::humanoid(model);
  Data data(model);
  const Eigen::VectorXd q = randomConfiguration(model);
  for (const auto& set : kContactSets) {
    const RigidConstraintModelVector cms = contactsOf(model, set.second);
    RigidConstraintDataVector cds = datasOf(cms);
    const Eigen::MatrixXd G = denseDelassus(model, q, cms);
    const Eigen::Index n = G.rows();
    const Eigen::MatrixXd I = Eigen::MatrixXd::Identity(n, n);
    for (const double mu : {0., 0.3}) {
      Eigen::MatrixXd delassus = Eigen::MatrixXd::Constant(n, n, 7.);
      computeDelassusMatrix(model, data, q, cms, cds, delassus, mu);
      const Eigen::MatrixXd expected = G * (I + mu * G).inverse();
      EXPECT_TRUE(delassus.isApprox(expected, 1e-9)) << set.first << ", mu " << mu << "\n" << delassus - expected;
    }
    for (const bool scaled : {false, true}) {
      const double mu = 0.05;
      Eigen::MatrixXd inverse = Eigen::MatrixXd::Zero(n, n);
      computeDampedDelassusMatrixInverse(model, data, q, cms, cds, inverse, mu, scaled);
      const Eigen::MatrixXd expected = (scaled ? mu : 1.) * (G + mu * I).inverse();
      EXPECT_TRUE(inverse.isApprox(expected, 1e-8)) << set.first << ", scaled " << scaled;
    }
  }
}

// Many constraints on a few bodies, as contact patches give: points in both conventions with a frame constraint
// every seventh and a hand-on-hand or hand-on-foot point every ninth, on the limb ends, an elbow and the chest.
// The matrix equals the dense J M^-1 J^T to 1e-12 of its norm (damped: G (I + mu G)^-1 to 1e-11), and each
// one-body constraint's lists carry its blocks: with k the position of the deepest common ancestor of the joints
// of constraints b and c in both chains, block (b, c) is P_b[k] L_c[k] (zero when k is the universe's).
TEST(Delassus, ManyConstraintsOnFewBodies) {
  Model model;
  buildModels::humanoid(model);
  Data data(model);
  const Eigen::VectorXd q = randomConfiguration(model);
  const char* bodies[] = {"rleg_wrist2_joint", "lleg_wrist2_joint", "rarm_wrist2_joint",
                          "larm_wrist2_joint", "rarm_elbow_joint",  "chest2_joint"};
  for (const int count : {8, 33, 64}) {
    RigidConstraintModelVector cms;
    for (int k = 0; k < count; ++k) {
      const ContactType type = k % 7 == 3 ? CONTACT_6D : CONTACT_3D;
      const JointIndex j1 = model.getJointId(bodies[k % 6]);
      const JointIndex j2 = k % 9 == 4 ? model.getJointId(bodies[(k + 3) % 4]) : JointIndex(0);
      cms.emplace_back(type, model, j1, SE3::Random(), j2, SE3::Random(), k % 2 ? LOCAL : LOCAL_WORLD_ALIGNED);
    }
    RigidConstraintDataVector cds = datasOf(cms);
    const Eigen::MatrixXd G = denseDelassus(model, q, cms);
    const Eigen::Index n = G.rows();
    const Eigen::MatrixXd I = Eigen::MatrixXd::Identity(n, n);
    const std::string name = std::to_string(count) + " constraints";
    for (const double mu : {0.3, 0.}) {
      Eigen::MatrixXd delassus = Eigen::MatrixXd::Constant(n, n, 7.);
      computeDelassusMatrix(model, data, q, cms, cds, delassus, mu);
      const Eigen::MatrixXd expected = mu > 0 ? Eigen::MatrixXd(G * (I + mu * G).inverse()) : G;
      EXPECT_LE((delassus - expected).norm(), (mu > 0 ? 1e-11 : 1e-12) * expected.norm()) << name << ", mu " << mu;
    }
    Eigen::Index row = 0;
    for (std::size_t b = 0; b < cms.size(); row += cms[b].size(), ++b) {
      Eigen::Index col = 0;
      for (std::size_t c = 0; c < cms.size(); col += cms[c].size(), ++c) {
        if (c < b || cms[b].joint2_id != 0 || cms[c].joint2_id != 0) continue;
        std::size_t kb = 0, kc = 0;
        findCommonAncestor(model, cms[b].joint1_id, cms[c].joint1_id, kb, kc);
        const int mb = cms[b].size(), mc = cms[c].size();
        const Eigen::MatrixXd block = cds[b].extended_motion_propagators_joint1[kb].topRows(mb) *
                                      cds[c].lambdas_joint1[kc].leftCols(mc);
        EXPECT_LE((block - G.block(row, col, mb, mc)).norm(), 1e-12 * G.norm())
            << name << ": block (" << b << ", " << c << ") from the lists";
      }
    }
  }
}

// Two arms on the universe share no moving body, so the block that couples a constraint on one with a
// constraint on the other is zero. One Data takes the calls in turn, each at its own state: first both
// constraints on the left arm (every block of the workspace filled), then one on each hand, which must leave
// none of the earlier coupling behind.
TEST(Delassus, ArmsWithoutCommonMovingBodyAreUncoupledOnReusedData) {
  Model model;
  buildModels::manipulator(model, 0, SE3(Eigen::Matrix3d::Identity(), Eigen::Vector3d(0, 0.4, 0)), "l_");
  buildModels::manipulator(model, 0, SE3(Eigen::Matrix3d::Identity(), Eigen::Vector3d(0, -0.4, 0)), "r_");
  Data data(model);
  struct Call {
    const char* name;
    ContactType type;
    const char* joint_a;
    const char* joint_b;
    bool uncoupled;
  };
  const Call calls[] = {
      {"points on the left elbow and hand", CONTACT_3D, "l_elbow_joint", "l_wrist2_joint", false},
      {"points on both hands", CONTACT_3D, "l_wrist2_joint", "r_wrist2_joint", true},
      {"points on both hands, another state", CONTACT_3D, "r_wrist2_joint", "l_wrist2_joint", true},
      {"frames on the left elbow and hand", CONTACT_6D, "l_elbow_joint", "l_wrist2_joint", false},
      {"frames on both elbows", CONTACT_6D, "r_elbow_joint", "l_elbow_joint", true},
  };
  for (const Call& call : calls) {
    const Eigen::VectorXd q = randomConfiguration(model);
    const RigidConstraintModelVector cms = contactsOf(
        model, {{call.type, call.joint_a, nullptr, LOCAL}, {call.type, call.joint_b, nullptr, LOCAL_WORLD_ALIGNED}});
    RigidConstraintDataVector cds = datasOf(cms);
    const Eigen::MatrixXd G = denseDelassus(model, q, cms);
    const Eigen::Index m = cms[0].size(), n = G.rows();
    Eigen::MatrixXd delassus = Eigen::MatrixXd::Constant(n, n, 7.);
    computeDelassusMatrix(model, data, q, cms, cds, delassus, 0.);
    EXPECT_LE((delassus - G).norm(), 1e-12 * G.norm()) << call.name << "\n" << delassus - G;
    const double coupling = delassus.topRightCorner(m, n - m).cwiseAbs().maxCoeff();
    if (call.uncoupled)
      EXPECT_EQ(coupling, 0.) << call.name;
    else
      EXPECT_GT(coupling, 1e-3) << call.name << ": the arm's two constraints are coupled";
  }
}

TEST(Delassus, BadArgumentsAreRefusedBeforeAnythingIsWritten) {
  Model model;
  buildModels::humanoid(model);
  Data data(model);
  const Eigen::VectorXd q = randomConfiguration(model);
  const Eigen::VectorXd short_q = q.head(3);
  const RigidConstraintModelVector cms = contactsOf(model, kContactSets[0].second);
  RigidConstraintDataVector cds = datasOf(cms), short_cds(cds.begin(), cds.begin() + 1);
  RigidConstraintDataVector foreign = cds;
  foreign[0].lambdas_joint1.resize(2);
  Eigen::MatrixXd good(12, 12), wrong_rows(11, 12), wrong_cols(12, 13);
  const auto size = [](int expected, int got, const std::string& hint) {
    return "wrong argument size: expected " + std::to_string(expected) + ", got " + std::to_string(got) +
           "\nhint: " + hint + "\n";
  };
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"short q", [&] { computeDelassusMatrix(model, data, short_q, cms, cds, good, 0.); },
       size(model.nq, 3, "The joint configuration vector is not of right size")},
      {"negative mu", [&] { computeDelassusMatrix(model, data, q, cms, cds, good, -1.); }, "mu has to be positive"},
      {"nan mu", [&] { computeDelassusMatrix(model, data, q, cms, cds, good, std::nan("")); }, "mu has to be positive"},
      {"short datas", [&] { computeDelassusMatrix(model, data, q, cms, short_cds, good, 0.); },
       size(1, 2, "contact models and data size are not the same")},
      {"rows", [&] { computeDelassusMatrix(model, data, q, cms, cds, wrong_rows, 0.); },
       size(12, 11, "delassus_.rows() is different from (Eigen::DenseIndex)constraint_total_size")},
      {"cols", [&] { computeDelassusMatrix(model, data, q, cms, cds, wrong_cols, 0.); },
       size(12, 13, "delassus_.cols() is different from (Eigen::DenseIndex)constraint_total_size")},
      {"datas of other constraints", [&] { computeDelassusMatrix(model, data, q, cms, foreign, good, 0.); },
       "contact_datas[0] was not created from its constraint model on this model."},
      {"damped, mu too small", [&] { computeDampedDelassusMatrixInverse(model, data, q, cms, cds, good, 1e-13); },
       "mu is too small."},
      {"damped, nan mu", [&] { computeDampedDelassusMatrixInverse(model, data, q, cms, cds, good, std::nan("")); },
       "mu is too small."},
  };
  const Data before = data;
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.name;
    }
    EXPECT_TRUE(data == before) << c.name << ": data changed";
  }
  // A massless end body without armature leaves its joint no inertia to invert: refused, not a wrong matrix.
  Model massless = model;
  const JointIndex hand = model.getJointId("rarm_wrist2_joint");
  massless.inertias[hand] = Inertia::Zero();
  Data massless_data(massless);
  EXPECT_THROW(computeDelassusMatrix(massless, massless_data, q, cms, cds, good, 0.), std::invalid_argument);
  // The smallest accepted damping.
  EXPECT_NO_THROW(computeDampedDelassusMatrixInverse(model, data, q, cms, cds, good, 1e-12));
}

// One-body constraint sets for the branch algorithm: limbs apart, two on one joint, one on an ancestor of
// another's joint, on joint 1 (the free flyer), on the universe, and a point alone (a three-row branch down
// through the free flyer).
const std::vector<std::pair<const char*, std::vector<Contact>>> kOneBodySets = {
    {"feet, frames",
     {{CONTACT_6D, "rleg_wrist2_joint", nullptr, LOCAL}, {CONTACT_6D, "lleg_wrist2_joint", nullptr, LOCAL_WORLD_ALIGNED}}},
    {"feet and hands, points and frames",
     {{CONTACT_3D, "rleg_wrist2_joint", nullptr, LOCAL},
      {CONTACT_6D, "rarm_wrist2_joint", nullptr, LOCAL},
      {CONTACT_3D, "lleg_wrist2_joint", nullptr, LOCAL_WORLD_ALIGNED},
      {CONTACT_3D, "larm_wrist1_joint", nullptr, LOCAL}}},
    {"two on one joint, undefined between",
     {{CONTACT_6D, "rleg_wrist2_joint", nullptr, LOCAL},
      {CONTACT_UNDEFINED, "chest2_joint", nullptr, LOCAL},
      {CONTACT_3D, "rleg_wrist2_joint", nullptr, LOCAL}}},
    {"hand, its elbow and the chest",
     {{CONTACT_3D, "rarm_wrist2_joint", nullptr, LOCAL},
      {CONTACT_3D, "chest2_joint", nullptr, LOCAL_WORLD_ALIGNED},
      {CONTACT_6D, "rarm_elbow_joint", nullptr, LOCAL},
      {CONTACT_3D, "larm_wrist2_joint", nullptr, LOCAL}}},
    {"joint 1 and a foot", {{CONTACT_6D, "root_joint", nullptr, LOCAL}, {CONTACT_3D, "lleg_wrist2_joint", nullptr, LOCAL}}},
    {"universe and a hand", {{CONTACT_3D, "universe", nullptr, LOCAL}, {CONTACT_6D, "larm_wrist2_joint", nullptr, LOCAL}}},
    {"a point alone", {{CONTACT_3D, "rleg_wrist2_joint", nullptr, LOCAL}}},
    {"no constraint", {}},
};

// The upper triangle, diagonal blocks included (what the branch algorithm writes).
Eigen::MatrixXd upper(const Eigen::MatrixXd& X) { return X.triangularView<Eigen::Upper>(); }

void expectBranchMatchesPathAndDense(const Model& model, const Eigen::VectorXd& q,
                                     const RigidConstraintModelVector& cms, const std::string& name) {
  Data data(model), path_data(model);
  RigidConstraintDataVector cds = datasOf(cms), path_cds = datasOf(cms);
  const Eigen::MatrixXd G = denseDelassus(model, q, cms);
  const Eigen::Index n = G.rows();
  const Eigen::MatrixXd I = Eigen::MatrixXd::Identity(n, n);
  // X(m) itself: the upper triangle agrees with the path algorithm (m = 0: G), the rest is left alone.
  for (const double m : {0., 20.}) {
    Eigen::MatrixXd branch = Eigen::MatrixXd::Constant(n, n, 7.), path(n, n);
    computeBranchDelassusMatrix(model, data, q, cms, cds, branch, m);
    computeDelassusMatrix(model, path_data, q, cms, path_cds, path, m);
    EXPECT_TRUE(upper(branch).isApprox(upper(path), 1e-9) || (n == 0)) << name << ", m " << m << "\n"
                                                                        << upper(branch) - upper(path);
    EXPECT_TRUE(upper(path).isApprox(upper(G * (I + m * G).inverse()), 1e-8) || (n == 0)) << name;
    // Entries below the diagonal blocks keep what the matrix held.
    std::vector<std::size_t> block_of;
    for (std::size_t k = 0; k < cms.size(); ++k) block_of.insert(block_of.end(), std::size_t(cms[k].size()), k);
    for (Eigen::Index j = 0; j < n; ++j)
      for (Eigen::Index i = j + 1; i < n; ++i)
        if (block_of[i] != block_of[j]) {
          EXPECT_EQ(branch(i, j), 7.) << name << ": (" << i << ", " << j << ")";
        }
  }
  for (const double mu : {1e-3, 0.05})
    for (const bool scaled : {false, true}) {
      Eigen::MatrixXd branch = Eigen::MatrixXd::Constant(n, n, 7.), path(n, n);
      computeDampedDelassusMatrixInverse(model, data, q, cms, cds, branch, mu, scaled, true);
      computeDampedDelassusMatrixInverse(model, path_data, q, cms, path_cds, path, mu, scaled, false);
      const Eigen::MatrixXd expected = (scaled ? mu : 1.) * (G + mu * I).inverse();
      const double scale = std::max(1., expected.norm());
      EXPECT_LE((branch - path).norm(), 1e-9 * scale) << name << ", mu " << mu << ", scaled " << scaled;
      EXPECT_LE((branch - expected).norm(), 1e-7 * scale) << name << ", mu " << mu << ", scaled " << scaled;
    }
}

TEST(BranchDelassus, MatchesPathAlgorithmAndDenseInverseOnTheHumanoid) {
  Model model;
  buildModels::humanoid(model);
  const Eigen::VectorXd q = randomConfiguration(model);
  for (const auto& set : kOneBodySets) {
    RigidConstraintModelVector cms;
    for (const Contact& c : set.second)
      cms.emplace_back(c.type, model, std::string(c.joint1) == "universe" ? JointIndex(0) : model.getJointId(c.joint1),
                       SE3::Random(), c.frame);
    expectBranchMatchesPathAndDense(model, q, cms, set.first);
  }
}

// Joints of two to seven velocities on the constraint paths: a composite of a free flyer and a revolute
// (seven), a spherical, a universal, a planar and a translation joint; a revolute off every path. With
// armature on every joint.
TEST(BranchDelassus, MatchesOnJointsOfSeveralVelocities) {
  using velkor::dynamics_testing::randomBody;
  Model model;
  JointModelComposite root{JointModelFreeFlyer()};
  root.addJoint(JointModelRY(), SE3::Random());
  const JointIndex a = model.addJoint(0, root, SE3::Random(), "a");
  const JointIndex b = model.addJoint(a, JointModelSpherical(), SE3::Random(), "b");
  const JointIndex c = model.addJoint(b, JointModelUniversal(1., 0., 0., 0., 0., 1.), SE3::Random(), "c");
  const JointIndex d = model.addJoint(a, JointModelPlanar(), SE3::Random(), "d");
  const JointIndex e = model.addJoint(d, JointModelTranslation(), SE3::Random(), "e");
  const JointIndex f = model.addJoint(a, JointModelRX(), SE3::Random(), "f");
  for (const JointIndex j : {a, b, c, d, e, f}) model.appendBodyToJoint(j, randomBody());
  // Seven velocities move one body: only the armature makes the composite's joint inertia invertible.
  model.armature.setConstant(0.1);
  const Eigen::VectorXd q = randomConfiguration(model);
  const std::vector<std::pair<const char*, std::vector<std::pair<ContactType, JointIndex>>>> sets = {
      {"frame at the universal, point at the translation", {{CONTACT_6D, c}, {CONTACT_3D, e}}},
      {"point alone at the universal", {{CONTACT_3D, c}}},
      {"frame at the composite, points below", {{CONTACT_3D, b}, {CONTACT_6D, a}, {CONTACT_3D, e}}},
  };
  for (const auto& set : sets) {
    RigidConstraintModelVector cms;
    for (const auto& contact : set.second) cms.emplace_back(contact.first, model, contact.second, SE3::Random(), LOCAL);
    expectBranchMatchesPathAndDense(model, q, cms, set.first);
  }
}

TEST(BranchDelassus, BranchesOfTheConstraints) {
  Model model;
  buildModels::humanoid(model);
  const JointIndex hand = model.getJointId("rarm_wrist2_joint"), elbow = model.getJointId("rarm_elbow_joint"),
                   foot = model.getJointId("lleg_wrist2_joint"), chest = model.getJointId("chest2_joint");
  const RigidConstraintModelVector cms = {
      RigidConstraintModel(CONTACT_3D, model, hand, LOCAL), RigidConstraintModel(CONTACT_6D, model, elbow, LOCAL),
      RigidConstraintModel(CONTACT_UNDEFINED, model, chest, LOCAL), RigidConstraintModel(CONTACT_3D, model, foot, LOCAL)};
  Data data(model);
  updateDelassusBranches(model, cms, data);
  // Heads: the universe, the root where the arm and the leg meet, the elbow, the hand and the foot.
  const JointIndex root = model.getJointId("root_joint");
  EXPECT_EQ(data.branch_heads, (Data::AlignedIndexVector{0, root, foot, elbow, hand}));
  EXPECT_EQ(data.branch_parent[hand], elbow);
  EXPECT_EQ(data.branch_parent[elbow], root);
  EXPECT_EQ(data.branch_parent[foot], root);
  EXPECT_EQ(data.branch_parent[root], 0u);
  EXPECT_EQ(data.branch_head[model.getJointId("rarm_wrist1_joint")], hand);
  EXPECT_EQ(data.branch_head[chest], elbow);
  EXPECT_EQ(data.branch_head[model.getJointId("head1_joint")], 0u);
  EXPECT_EQ(data.dependent_constraint_rows[root], 12);
  EXPECT_EQ(data.dependent_constraint_rows[chest], 9);
  EXPECT_EQ(data.dependent_constraints[elbow].size(), 2u);
  EXPECT_EQ(data.attached_constraints[elbow], (std::vector<Index>{1}));
  EXPECT_TRUE(data.attached_constraints[chest].empty());  // no rows: no branch
}

TEST(BranchDelassus, RefusalsLeaveDataAsItWas) {
  Model model;
  buildModels::humanoid(model);
  Data data(model);
  const Eigen::VectorXd q = randomConfiguration(model);
  RigidConstraintModelVector cms;
  for (const Contact& c : kOneBodySets[0].second) cms.emplace_back(c.type, model, model.getJointId(c.joint1), SE3::Random(), c.frame);
  RigidConstraintDataVector cds = datasOf(cms);
  RigidConstraintModelVector beyond = cms, two_body = cms;
  RigidConstraintDataVector two_body_cds;
  beyond[1].joint1_id = JointIndex(model.njoints);
  two_body[1] = RigidConstraintModel(CONTACT_6D, model, model.getJointId("lleg_wrist2_joint"), SE3::Random(),
                                     model.getJointId("rarm_wrist2_joint"), SE3::Random(), LOCAL);
  two_body_cds = datasOf(two_body);
  Eigen::MatrixXd result(12, 12);
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"mu below 1e-12", [&] { computeDampedDelassusMatrixInverse(model, data, q, cms, cds, result, 9e-13, false, true); },
       "mu is too small."},
      {"nan mu",
       [&] { computeDampedDelassusMatrixInverse(model, data, q, cms, cds, result, std::nan(""), false, true); },
       "mu is too small."},
      {"negative mass", [&] { computeBranchDelassusMatrix(model, data, q, cms, cds, result, -1.); }, "mu has to be positive"},
      {"joint1_id beyond the model",
       [&] { computeDampedDelassusMatrixInverse(model, data, q, beyond, cds, result, 0.1, false, true); },
       "joint1_id is not valid."},
      {"two bodies, branch algorithm asked directly",
       [&] { computeBranchDelassusMatrix(model, data, q, two_body, two_body_cds, result, 1.); },
       "computeBranchDelassusMatrix handles constraints on one body only (joint2_id 0); computeDelassusMatrix "
       "takes constraints between two bodies."},
  };
  const Data before = data;
  const RigidConstraintDataVector cds_before = cds;
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.name;
    }
    EXPECT_TRUE(data == before) << c.name << ": data changed";
    EXPECT_TRUE(data.branch_heads.empty()) << c.name << ": branches filled";
    EXPECT_TRUE(cds[0].oMc1 == cds_before[0].oMc1) << c.name;
  }
  EXPECT_NO_THROW(computeDampedDelassusMatrixInverse(model, data, q, cms, cds, result, 1e-12, false, true));
  EXPECT_TRUE(result.allFinite());
  // The damped inverse falls back to the path algorithm for a two-body constraint.
  const Eigen::MatrixXd G = denseDelassus(model, q, two_body);
  computeDampedDelassusMatrixInverse(model, data, q, two_body, two_body_cds, result, 0.1, false, true);
  EXPECT_TRUE(result.isApprox((G + 0.1 * Eigen::MatrixXd::Identity(12, 12)).inverse(), 1e-8));
  // Without constraints the passes still run: Data follows q.
  Eigen::MatrixXd empty(0, 0);
  RigidConstraintModelVector none;
  RigidConstraintDataVector no_datas;
  const Eigen::VectorXd q2 = randomConfiguration(model);
  computeDampedDelassusMatrixInverse(model, data, q2, none, no_datas, empty, 0.1, false, true);
  Data reference(model);
  forwardKinematics(model, reference, q2);
  EXPECT_TRUE(data.oMi[5].isApprox(reference.oMi[5]));
}

}  // namespace algorithm_delassus_tests
