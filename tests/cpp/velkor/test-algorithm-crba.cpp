// The joint-space inertia over every kind and sample model: symmetric positive definite, consistent with
// inverse dynamics (M a + nle = rnea), and giving the kinetic energy summed body by body; the two conventions
// agree; models with mimic joints give the inertia of the mimic-free model restricted to the mimic's motion;
// the whole matrix comes from crba's entries with no more than the rest cleared; and a failing call changes
// nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "tests/cpp/velkor/dynamics-test-models.hpp"
#include "velkor/algorithm/crba.hpp"
#include "velkor/algorithm/extras/crba-gaps.hpp"
#include "velkor/algorithm/rnea.hpp"

namespace algorithm_crba_tests {

using namespace velkor;
using velkor::dynamics_testing::dynamicsTestModels;
using velkor::dynamics_testing::randomConfiguration;

// Kinetic energy as the sum over bodies of 1/2 v_i . I_i v_i, with the body velocities propagated here.
double kineticEnergy(const Model& model, const Eigen::VectorXd& q, const Eigen::VectorXd& v) {
  Data data(model);
  std::vector<Motion, Eigen::aligned_allocator<Motion>> vb(model.njoints, Motion::Zero());
  double energy = 0.0;
  for (int i = 1; i < model.njoints; ++i) {
    model.joints[i].calc(data.joints[i], q, v);
    const SE3 liMi = model.jointPlacements[i] * jointDataPlacement(data.joints[i]);
    vb[i] = liMi.actInv(vb[model.parents[i]]) + jointDataVelocity(data.joints[i]);
    energy += 0.5 * vb[i].toVector().dot((model.inertias[i].matrix() * vb[i].toVector()));
  }
  return energy;
}

TEST(CrbaIdentities, EveryKindAndSampleModel) {
  std::srand(7);
  for (const auto& named : dynamicsTestModels()) {
    const Model& model = named.model;
    Data data(model);
    const Eigen::VectorXd q = randomConfiguration(model);
    const Eigen::VectorXd v = Eigen::VectorXd::Random(model.nv), a = Eigen::VectorXd::Random(model.nv);
    const double tol = 1e-9 * (1.0 + model.nv);

    data.M.setZero();
    crba(model, data, q);
    const Eigen::MatrixXd M = data.M.selfadjointView<Eigen::Upper>();
    EXPECT_EQ(Eigen::LLT<Eigen::MatrixXd>(M).info(), Eigen::Success) << named.name << ": not positive definite";

    const Eigen::VectorXd nle = nonLinearEffects(model, data, q, v);
    const Eigen::VectorXd tau = rnea(model, data, q, v, a);
    EXPECT_LE((M * a + nle - tau).norm(), tol * (1.0 + tau.norm())) << named.name << ": M a + nle != rnea";

    const double energy = kineticEnergy(model, q, v);
    EXPECT_NEAR(0.5 * v.dot(M * v), energy, tol * (1.0 + energy)) << named.name << ": kinetic energy";
  }
}

TEST(CrbaArmature, AddedOnceToTheDiagonal) {
  Model model;
  buildModels::humanoidRandom(model);
  Data data(model);
  const Eigen::VectorXd q = randomConfiguration(model);
  data.M.setZero();
  const Eigen::MatrixXd M0 = crba(model, data, q);
  model.armature = Eigen::VectorXd::LinSpaced(model.nv, 0.1, 2.0);
  data.M.setZero();
  const Eigen::MatrixXd M1 = crba(model, data, q);
  EXPECT_TRUE((M1 - M0).isApprox(Eigen::MatrixXd(model.armature.asDiagonal()), 1e-12));
  const Eigen::VectorXd a = Eigen::VectorXd::Random(model.nv), v = Eigen::VectorXd::Random(model.nv);
  const Eigen::MatrixXd M = M1.selfadjointView<Eigen::Upper>();
  const Eigen::VectorXd nle = nonLinearEffects(model, data, q, v);
  EXPECT_TRUE((M * a + nle).isApprox(rnea(model, data, q, v, a), 1e-9)) << "rnea and crba disagree on armature";
}

TEST(CrbaArguments, WrongSize) {
  Model model;
  buildModels::humanoid(model);
  Data data(model);
  try {
    crba(model, data, Eigen::VectorXd::Zero(model.nq - 1).eval());
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    std::ostringstream expected;
    expected << "wrong argument size: expected " << model.nq << ", got " << model.nq - 1
             << "\nhint: The configuration vector is not equal to model.nq.\n";
    EXPECT_EQ(std::string(e.what()), expected.str());
  }
}

// The upper triangle mirrored, from a call on a Data whose M starts as garbage (as the bindings zero it first,
// the mimic-free result must not depend on what M held beyond the blocks it writes).
Eigen::MatrixXd fullInertia(const Model& model, Data& data, const Eigen::VectorXd& q, Convention convention) {
  data.M.setZero();
  crba(model, data, q, convention);
  return data.M.selfadjointView<Eigen::Upper>();
}

TEST(CrbaConventions, WorldEqualsLocalAndLeavesMassComAndCentroidalMap) {
  std::srand(17);
  for (const auto& named : dynamicsTestModels()) {
    Model model = named.model;
    model.armature = Eigen::VectorXd::LinSpaced(model.nv, 0.0, 0.3);
    Data data(model);
    const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv);
    const Eigen::MatrixXd Mlocal = fullInertia(model, data, q, Convention::LOCAL);
    const Eigen::MatrixXd Mworld = fullInertia(model, data, q, Convention::WORLD);
    EXPECT_LE((Mlocal - Mworld).norm(), 1e-10 * (1.0 + Mlocal.norm())) << named.name;

    // Total mass, centre of mass and centroidal momentum, body by body in the world frame.
    double mass = 0.0;
    Eigen::Vector3d com = Eigen::Vector3d::Zero();
    std::vector<Motion, Eigen::aligned_allocator<Motion>> vb(model.njoints, Motion::Zero());
    Data scratch(model);
    Force h = Force::Zero();
    for (int i = 1; i < model.njoints; ++i) {
      model.joints[i].calc(scratch.joints[i], q, v);
      const SE3 liMi = model.jointPlacements[i] * jointDataPlacement(scratch.joints[i]);
      vb[i] = liMi.actInv(vb[model.parents[i]]) + jointDataVelocity(scratch.joints[i]);
      const Inertia& Y = model.inertias[i];
      mass += Y.mass();
      com += Y.mass() * data.oMi[i].act(Y.lever());
      h += data.oMi[i].act(Force(Y.matrix() * vb[i].toVector()));
    }
    com /= mass;
    EXPECT_NEAR(data.mass[0], mass, 1e-12 * mass) << named.name;
    EXPECT_LE((data.com[0] - com).norm(), 1e-10) << named.name;
    // The momentum about the centre of mass: the moment shifted from the world origin.
    const Eigen::Matrix<double, 6, 1> hg = (Eigen::Matrix<double, 6, 1>() << h.linear(),
                                            h.angular() - com.cross(h.linear())).finished();
    EXPECT_LE((data.Ag * v - hg).norm(), 1e-9 * (1.0 + hg.norm())) << named.name;
  }
}

TEST(CrbaConventions, LeafDiagonalBlockIsTheBodyInertiaSeenThroughItsSubspace) {
  std::srand(19);
  for (const auto& named : dynamicsTestModels()) {
    const Model& model = named.model;
    Data data(model);
    const Eigen::VectorXd q = randomConfiguration(model);
    for (const Convention convention : {Convention::LOCAL, Convention::WORLD}) {
      const Eigen::MatrixXd M = fullInertia(model, data, q, convention);
      for (int i = 1; i < model.njoints; ++i) {
        if (!model.children[i].empty()) continue;
        const Eigen::Matrix<double, 6, Eigen::Dynamic> S = jointDataMotionSubspace(data.joints[i]);
        const Eigen::MatrixXd expected = S.transpose() * model.inertias[i].matrix() * S;
        EXPECT_LE((M.block(model.idx_vs[i], model.idx_vs[i], model.nvs[i], model.nvs[i]) - expected).norm(),
                  1e-10 * (1.0 + expected.norm()))
            << named.name << " joint " << i;
      }
    }
  }
}

// Revolute joints whose frames are turned by tiny angles (one pair of off-diagonal entries of the fixed
// rotation nonzero, in every position, the diagonal exactly 1) or hold -0 entries are not taken for pure
// translations: the default convention agrees with the world one, which composes the frames as they are (a
// tilt of 1e-9, whose cosine rounds to 1, taken for none would move M by some 1e-9 of its size). The untilted
// joints among them take the axis view.
TEST(CrbaConventions, JointFramesTurnedByTinyAnglesOrNegativeZerosAreNotTranslations) {
  std::srand(31);
  const std::vector<JointModel> kinds = {JointModelRX(), JointModelRY(), JointModelRZ()};
  Model model;
  JointIndex parent = 0;
  for (int k = 0; k < 20; ++k) {
    SE3 placement(Eigen::Matrix3d::Identity(), Eigen::Vector3d::Random());
    const int tilt = k % 5;  // about x, y or z, by -0 entries, or none
    if (tilt < 3) placement.rotation() = Eigen::AngleAxisd(1e-9, Eigen::Vector3d::Unit(tilt)).toRotationMatrix();
    if (tilt == 3) placement.rotation()(k % 3, (k + 1) % 3) = -0.0;
    ASSERT_TRUE(placement.rotation().diagonal() == Eigen::Vector3d::Ones()) << "joint " << k;
    parent = model.addJoint(parent, kinds[std::size_t(k % 5 + k / 5) % kinds.size()], placement,
                            "j" + std::to_string(k));
    model.appendBodyToJoint(parent, dynamics_testing::randomBody());
  }
  Data data(model);
  const Eigen::VectorXd q = randomConfiguration(model);
  const Eigen::MatrixXd Mlocal = fullInertia(model, data, q, Convention::LOCAL);
  const Eigen::MatrixXd Mworld = fullInertia(model, data, q, Convention::WORLD);
  EXPECT_LE((Mlocal - Mworld).norm(), 1e-12 * Mlocal.norm());
}

// A second call on the same Data, at another configuration, gives what a fresh Data gives.
TEST(CrbaConventions, RepeatedCallsDoNotDependOnEarlierState) {
  std::srand(23);
  for (const auto& named : dynamicsTestModels()) {
    const Model& model = named.model;
    for (const Convention convention : {Convention::LOCAL, Convention::WORLD}) {
      Data used(model), fresh(model);
      const Eigen::VectorXd q0 = randomConfiguration(model), q1 = randomConfiguration(model);
      crba(model, used, q0, convention);
      crba(model, used, q1, convention);
      fresh.M.setZero();
      crba(model, fresh, q1, convention);
      EXPECT_LE((Eigen::MatrixXd(used.M.triangularView<Eigen::Upper>()) -
                 Eigen::MatrixXd(fresh.M.triangularView<Eigen::Upper>()))
                    .norm(),
                1e-12 * (1.0 + fresh.M.norm()))
          << named.name;
    }
  }
}

// The joints' data that the default convention leaves are those of each joint's own calc: bit for bit for the
// revolute joints about the axes, whose sines and cosines are computed four at a time; to rounding for the
// others (the processor's fused multiply-adds may serve their calcs within the pass). In models of every kind
// and in one of many revolute joints among other kinds (neither count a multiple of four).
TEST(CrbaConventions, LeavesEachJointsDataAsItsCalc) {
  std::srand(29);
  std::vector<dynamics_testing::NamedModel> models = dynamicsTestModels();
  Model mixed;
  const std::vector<JointModel> kinds = {JointModelRX(), JointModelRY(), JointModelFreeFlyer(), JointModelRZ(),
                                         JointModelRY(), JointModelPX(), JointModelRZ()};
  for (int k = 0; k < 23; ++k) {
    const JointIndex j = mixed.addJoint(JointIndex(k), kinds[std::size_t(k) % kinds.size()], SE3::Random(),
                                        "j" + std::to_string(k));
    mixed.appendBodyToJoint(j, dynamics_testing::randomBody());
  }
  models.push_back({"23 mixed joints", mixed});
  for (const auto& named : models) {
    const Model& model = named.model;
    Eigen::VectorXd q = randomConfiguration(model);
    // Angles beyond the range of the fast sine and cosine, and their neighbours, among the others.
    for (int i = 1; i < model.njoints; i += 5)
      if (model.nqs[i] == 1) q[model.idx_qs[i]] = 3e5 * (i % 2 ? 1 : -1);
    Data data(model), ownCalcs(model);
    crba(model, data, q);
    for (int i = 1; i < model.njoints; ++i) {
      model.joints[i].calc(ownCalcs.joints[i], q);
      const std::string kind = model.joints[i].shortname();
      if (kind == "JointModelRX" || kind == "JointModelRY" || kind == "JointModelRZ")
        EXPECT_TRUE(data.joints[i] == ownCalcs.joints[i]) << named.name << " joint " << i;
      else
        EXPECT_TRUE(jointDataPlacement(data.joints[i]).isApprox(jointDataPlacement(ownCalcs.joints[i]), 1e-14))
            << named.name << " joint " << i;
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// Deep and branching models: M's rows are gathered in blocks of eight and the force columns carried to the
// parent a few at a time, so the sizes here are no multiples of eight or four, and some joints have several
// dofs or a dense subspace among the one-dof ones.

/// n joints, joint k hanging from parent(k) (0 the universe), of the kinds in turn: the three revolute axes,
/// an unaligned revolute, a prismatic, and a spherical every eleventh.
Model generatedModel(int n, const std::function<int(int)>& parent, bool translatedFrames = false) {
  std::srand(41 + n);
  const Eigen::Vector3d axis = Eigen::Vector3d(0.3, -1.0, 0.6).normalized();
  const std::vector<JointModel> kinds = {JointModelRX(), JointModelRY(), JointModelRZ(),
                                         JointModelRevoluteUnaligned(axis), JointModelPY()};
  Model model;
  std::vector<JointIndex> joint(n + 1, 0);
  for (int k = 1; k <= n; ++k) {
    const JointModel kind = k % 11 == 0 ? JointModel(JointModelSpherical()) : kinds[k % kinds.size()];
    const SE3 placement =
        translatedFrames ? SE3(Eigen::Matrix3d::Identity(), Eigen::Vector3d::Random()) : SE3::Random();
    joint[k] = model.addJoint(joint[parent(k)], kind, placement, "j" + std::to_string(k));
    model.appendBodyToJoint(joint[k], dynamics_testing::randomBody());
  }
  return model;
}

/// The parents of a complete binary tree of n links numbered depth first (as a model lists its joints).
std::function<int(int)> binaryTreeParents(int n) {
  std::vector<int> parent(n + 1, 0);
  int next = 0;
  std::function<void(int, int)> visit = [&](int heap, int above) {
    if (heap > n) return;
    const int k = ++next;
    parent[k] = above;
    visit(2 * heap, k);
    visit(2 * heap + 1, k);
  };
  visit(1, 0);
  return [parent](int k) { return parent[k]; };
}

/// The parent of joint k of a comb numbered depth first: blocks of sixteen joints, eight along the spine, the
/// first hanging from the previous block's last spine joint, then a tooth of eight, a chain from the block's
/// last spine joint.
int combParents(int k) {
  const int b = (k - 1) / 16;
  return (k - 1) % 16 == 0 ? (b == 0 ? 0 : 16 * b - 8) : k - 1;
}

TEST(CrbaDeepModels, EqualInBothConventionsToInverseDynamicsWithTheCompositeInertias) {
  const int limb = 9;
  struct Shape {
    std::string name;
    int size;
    std::function<int(int)> parent;
    bool translatedFrames;  // joint frames translated only: the revolute joints about x, y, z take the axis view
  };
  const std::vector<Shape> shapes = {
      {"chain of 45", 45, [](int k) { return k - 1; }, false},
      {"binary tree of 39", 39, binaryTreeParents(39), false},
      {"four limbs of 9 on a base", 1 + 4 * limb, [=](int k) { return k == 1 ? 0 : ((k - 2) % limb == 0 ? 1 : k - 1); },
       false},
      // Deep enough for the runs of single-child joints that a deep chain carries at once.
      {"chain of 301", 301, [](int k) { return k - 1; }, false},
      {"four limbs of 70 on a base", 1 + 4 * 70, [](int k) { return k == 1 ? 0 : ((k - 2) % 70 == 0 ? 1 : k - 1); },
       false},
      // Force sets beyond what the caches keep (4.4 and 4.9 MB, above the largest bound for plain stores), which
      // the passes stream out: every kind's row, a root's row, a branching point and the axis view among them.
      {"chain of 401, frames translated only", 401, [](int k) { return k - 1; }, true},
      {"two limbs of 300 on a base", 1 + 2 * 300, [](int k) { return k == 1 ? 0 : ((k - 2) % 300 == 0 ? 1 : k - 1); },
       false},
      {"chain of 45, frames translated only", 45, [](int k) { return k - 1; }, true},
      {"binary tree of 39, frames translated only", 39, binaryTreeParents(39), true},
      // Streamed with nv a multiple of eight (520 and 968) and rows of M past 1 MB, which are held until each
      // column's lines are known and go out whole; a branching point among them.
      {"chain of 440", 440, [](int k) { return k - 1; }, false},
      {"chain of 440, frames translated only", 440, [](int k) { return k - 1; }, true},
      {"three limbs of 273 on a base", 1 + 3 * 273,
       [](int k) { return k == 1 ? 0 : ((k - 2) % 273 == 0 ? 1 : k - 1); }, true},
      // A comb, streamed with held rows (nv 888): runs of eight spine joints, the last of each carrying a tooth of
      // eight. A line of rows that holds spine joints and a tooth's first joints covers the tooth's columns with
      // every row, and past them the spine rows alone (their tail columns).
      {"comb of 47 teeth", 16 * 47, combParents, true},
  };
  for (const Shape& shape : shapes) {
    const std::string& name = shape.name;
    const Model model = generatedModel(shape.size, shape.parent, shape.translatedFrames);
    Data data(model), world(model);
#if VELKOR_WIDE_PASSES
    if (name.rfind("comb", 0) == 0 && internal::widePassCopy() == internal::kAvx2Passes) {
      EXPECT_TRUE(internal::streamCrbaForceSets(model, data) && internal::holdCrbaRows(model, data))
          << name << ": streamed, with held rows";
    }
#endif
    const Eigen::VectorXd q = randomConfiguration(model);
    const Eigen::MatrixXd Mlocal = fullInertia(model, data, q, Convention::LOCAL);
    const Eigen::MatrixXd Mworld = fullInertia(model, world, q, Convention::WORLD);
    // Column j of M is the torque of unit acceleration j less that of none, at zero velocity. The unit vector
    // is evaluated so that the library's instance runs: an expression argument would compile the passes here.
    Data scratch(model);
    const Eigen::VectorXd zero = Eigen::VectorXd::Zero(model.nv);
    const Eigen::VectorXd bias = rnea(model, scratch, q, zero, zero);
    Eigen::MatrixXd reference(model.nv, model.nv);
    for (int j = 0; j < model.nv; ++j)
      reference.col(j) = rnea(model, scratch, q, zero, Eigen::VectorXd::Unit(model.nv, j).eval()) - bias;
    const double tol = 1e-10 * (1.0 + reference.norm());
    EXPECT_LE((Mlocal - reference).norm(), tol) << name << ": local convention";
    EXPECT_LE((Mworld - reference).norm(), tol) << name << ": world convention";

    // Only the rows of each joint against its subtree's columns are written: over a marker, the other entries
    // (the strictly lower part, and above the diagonal the columns outside the row's subtree) keep it, and the
    // written ones are those of the call on a cleared M, to the bit.
    const double marker = -7.25;
    for (const Convention convention : {Convention::LOCAL, Convention::WORLD}) {
      Data marked(model);
      marked.M.setConstant(marker);
      crba(model, marked, q, convention);
      Eigen::MatrixXd expected = Eigen::MatrixXd::Constant(model.nv, model.nv, marker);
      for (int j = 1; j < model.njoints; ++j) {
        const int iv = model.idx_vs[j], nsub = data.nvSubtree[j];
        expected.block(iv, iv, model.nvs[j], nsub) = (convention == Convention::LOCAL ? data : world).M.block(
            iv, iv, model.nvs[j], nsub);
      }
      EXPECT_EQ((marked.M.array() != expected.array()).count(), 0)
          << name << (convention == Convention::LOCAL ? ": local" : ": world")
          << " convention, entries other than the expected over a marker";
    }

    // The default convention also leaves each joint's placement in its parent and the inertia of its subtree
    // in the joint's frame, summed here leaves first.
    std::vector<Inertia, Eigen::aligned_allocator<Inertia>> composite(model.inertias.begin(), model.inertias.end());
    for (int i = model.njoints - 1; i > 0; --i) {
      const SE3 liMi = model.jointPlacements[i] * jointDataPlacement(scratch.joints[i]);
      EXPECT_TRUE(data.liMi[i].isApprox(liMi, 1e-12)) << name << " joint " << i;
      EXPECT_TRUE(data.Ycrb[i].isApprox(composite[i], 1e-12)) << name << " joint " << i;
      if (model.parents[i] > 0) composite[model.parents[i]] += liMi.act(composite[i]);
    }
    // And each joint's force columns: for a column c of its subtree, owned by joint j, the force that a unit
    // acceleration along c asks of j's subtree, seen in the joint's frame; here from the world convention's
    // placements, composite inertias and subspace columns.
    std::vector<JointIndex> owner(std::size_t(model.nv));
    for (int j = 1; j < model.njoints; ++j)
      for (int k = 0; k < model.nvs[j]; ++k) owner[std::size_t(model.idx_vs[j] + k)] = JointIndex(j);
    double worst = 0, scale = 0;
    for (int i = 1; i < model.njoints; ++i)
      for (int c = model.idx_vs[i]; c < model.idx_vs[i] + data.nvSubtree[i]; ++c) {
        const Force f = world.oMi[i].actInv(world.oYcrb[owner[std::size_t(c)]] * Motion(world.J.col(c)));
        worst = std::max(worst, (data.Fcrb[i].col(c) - f.toVector()).cwiseAbs().maxCoeff());
        scale = std::max(scale, f.toVector().cwiseAbs().maxCoeff());
      }
    EXPECT_LE(worst, 1e-9 * (1.0 + scale)) << name << ": force columns";
  }
}

// ---------------------------------------------------------------------------------------------------------
// Mimic joints: the model with the mimic joint moves as the mimic-free model (the same joint made a plain one)
// constrained to v_mimic = scaling v_mimicked, so M_mimic = G^T M_free G with G the map of that constraint.

struct MimicPair {
  std::string name;
  Model mimic, free;
  // For each mimic joint of `mimic`: the joint index (the same in both models), the joint it mimics, scaling
  // and offset.
  struct Entry {
    JointIndex joint, mimicked;
    double scaling, offset;
  };
  std::vector<Entry> entries;
};

// The free model's configuration and the map G from the mimic model's velocities to the free model's.
void freeState(const MimicPair& pair, const Eigen::VectorXd& q, Eigen::VectorXd& qfree, Eigen::MatrixXd& G) {
  const Model& m = pair.mimic;
  const Model& f = pair.free;
  qfree.setZero(f.nq);
  G.setZero(f.nv, m.nv);
  for (int i = 1; i < m.njoints; ++i) {
    if (m.nvs[i] == 0) continue;
    qfree.segment(f.idx_qs[i], f.nqs[i]) = q.segment(m.idx_qs[i], m.nqs[i]);
    G.block(f.idx_vs[i], m.idx_vs[i], f.nvs[i], f.nvs[i]).setIdentity();
  }
  for (const auto& e : pair.entries) {
    qfree[f.idx_qs[e.joint]] = e.scaling * q[m.idx_qs[e.mimicked]] + e.offset;
    G(f.idx_vs[e.joint], m.idx_vs[e.mimicked]) = e.scaling;
  }
}

std::vector<MimicPair> mimicPairs() {
  std::vector<MimicPair> pairs;
  {
    MimicPair p{"manipulator", Model(), Model(), {}};
    buildModels::manipulator(p.mimic, true);
    buildModels::manipulator(p.free, false);
    p.entries.push_back({6, 5, 2.5, 0.75});
    pairs.push_back(p);
  }
  {
    MimicPair p{"humanoidRandom", Model(), Model(), {}};
    std::srand(31);
    buildModels::humanoidRandom(p.mimic, true, true);
    std::srand(31);
    buildModels::humanoidRandom(p.free, true, false);
    const JointIndex j = p.mimic.getJointId("rarm6_joint");
    p.entries.push_back({j, p.mimic.getJointId("rarm5_joint"), 2.5, 0.75});
    pairs.push_back(p);
  }
  {
    // Mimic joints with children, in another branch than the joint they mimic, below it, and below a
    // several-dof joint whose columns come after the mimicked one's.
    MimicPair p{"branches", Model(), Model(), {}};
    std::srand(37);
    std::vector<SE3> placements;
    std::vector<Inertia> bodies;
    for (int k = 0; k < 9; ++k) {
      placements.push_back(SE3::Random());
      bodies.push_back(dynamics_testing::randomBody());
    }
    for (const bool mimic : {true, false}) {
      Model& model = mimic ? p.mimic : p.free;
      auto add = [&](JointIndex parent, const JointModel& joint, int k) {
        const JointIndex j = model.addJoint(parent, joint, placements[k], "joint" + std::to_string(k));
        model.appendBodyToJoint(j, bodies[k]);
        return j;
      };
      auto maybeMimic = [&](const JointModel& joint, JointIndex mimicked, double scaling, double offset) {
        return mimic ? JointModel(JointModelMimic(joint, model.joints[mimicked], scaling, offset)) : joint;
      };
      // Joints are listed depth first, as the model requires.
      const JointIndex j1 = add(0, JointModelFreeFlyer(), 0);
      const JointIndex j2 = add(j1, JointModelRY(), 1);
      const JointIndex j3 = add(j2, JointModelRZ(), 2);
      const JointIndex j4 = add(j3, maybeMimic(JointModelRY(), j2, 0.7, -0.4), 3);  // below the joint it mimics
      const JointIndex j5 = add(j1, maybeMimic(JointModelRZ(), j3, -1.3, 0.2), 4);  // other branch, children
      const JointIndex j6 = add(j5, JointModelRX(), 5);
      add(j6, JointModelPY(), 6);
      const JointIndex j8 = add(j1, JointModelSpherical(), 7);
      const JointIndex j9 = add(j8, maybeMimic(JointModelRY(), j2, 1.9, 0.1), 8);  // below higher columns
      if (mimic) p.entries = {{j4, j2, 0.7, -0.4}, {j5, j3, -1.3, 0.2}, {j9, j2, 1.9, 0.1}};
    }
    pairs.push_back(p);
  }
  return pairs;
}

TEST(CrbaMimic, EqualsTheMimicFreeInertiaProjectedOnTheMimicMotion) {
  std::srand(41);
  for (const MimicPair& pair : mimicPairs()) {
    ASSERT_EQ(pair.mimic.mimicking_joints.size(), pair.entries.size()) << pair.name;
    Data data(pair.mimic), dataFree(pair.free);
    for (int trial = 0; trial < 3; ++trial) {
      const Eigen::VectorXd q = randomConfiguration(pair.mimic);
      Eigen::VectorXd qfree;
      Eigen::MatrixXd G;
      freeState(pair, q, qfree, G);
      const Eigen::MatrixXd expected = G.transpose() * fullInertia(pair.free, dataFree, qfree, Convention::LOCAL) * G;
      for (const Convention convention : {Convention::LOCAL, Convention::WORLD}) {
        // No zeroing between calls: the library result must not depend on what M and Fcrb held before.
        crba(pair.mimic, data, q, convention);
        const Eigen::MatrixXd M = data.M.selfadjointView<Eigen::Upper>();
        ASSERT_EQ(M.rows(), expected.rows()) << pair.name;
        EXPECT_LE((M - expected).norm(), 1e-10 * (1.0 + expected.norm()))
            << pair.name << (convention == Convention::LOCAL ? " LOCAL" : " WORLD") << "\n" << (M - expected);
      }
      // The centroidal map of the world convention, against the free model's projected by G.
      crba(pair.free, dataFree, qfree, Convention::WORLD);
      const Eigen::MatrixXd AgFree = dataFree.Ag * G;
      EXPECT_LE((data.Ag - AgFree).norm(), 1e-10 * (1.0 + AgFree.norm())) << pair.name;
      EXPECT_NEAR(data.mass[0], dataFree.mass[0], 1e-12);
    }
  }
}

TEST(CrbaMimic, KineticEnergyBodyByBody) {
  std::srand(43);
  for (const MimicPair& pair : mimicPairs()) {
    Data data(pair.mimic);
    const Eigen::VectorXd q = randomConfiguration(pair.mimic), v = Eigen::VectorXd::Random(pair.mimic.nv);
    const Eigen::MatrixXd M = fullInertia(pair.mimic, data, q, Convention::LOCAL);
    const double energy = kineticEnergy(pair.mimic, q, v);
    EXPECT_NEAR(0.5 * v.dot(M * v), energy, 1e-9 * (1.0 + energy)) << pair.name;
    EXPECT_EQ(Eigen::LLT<Eigen::MatrixXd>(M).info(), Eigen::Success) << pair.name;
  }
}

// ---------------------------------------------------------------------------------------------------------
// The whole matrix as the module returns it: crba, then the entries that it does not write cleared only where they
// hold something else, the upper triangle mirrored, the copy made in the same pass (completeCrbaMatrix, which
// crbaWholeMatrix runs from kCrbaPassColumns columns on and which is run here on the smaller models too). Over a
// matrix of NaN, and over the matrix of a call before with a few entries changed since (as a view of data.M lets a
// user change them: -0, NaN, a number, each side of the diagonal), every kind, free bodies beside a tree (past
// kCrbaPassColumns), trees whose sizes are no multiples of the strips, a chain, and the mimic models must give,
// to the bit, the matrix cleared whole, then completed from its upper triangle.

TEST(CrbaWholeMatrix, CompletedFromAnyOldMatrixAsFromACleared) {
  std::srand(47);
  std::vector<dynamics_testing::NamedModel> models = dynamicsTestModels();
  models.push_back({"binary tree of 75", generatedModel(75, binaryTreeParents(75))});
  models.push_back({"comb of 5 teeth", generatedModel(16 * 5, combParents)});
  models.push_back({"chain of 37", generatedModel(37, [](int k) { return k - 1; })});
  Model bodies;  // 44 free bodies, the fourth carrying a chain of three: nv 267
  for (int k = 0; k < 44; ++k) {
    const JointIndex j = bodies.addJoint(0, JointModelFreeFlyer(), SE3::Random(), "free" + std::to_string(k));
    bodies.appendBodyToJoint(j, dynamics_testing::randomBody());
    for (JointIndex parent = j, link = 0; k == 3 && link < 3; ++link) {
      parent = bodies.addJoint(parent, JointModelRY(), SE3::Random(), "link" + std::to_string(link));
      bodies.appendBodyToJoint(parent, dynamics_testing::randomBody());
    }
  }
  models.push_back({"free bodies", bodies});
  for (const MimicPair& pair : mimicPairs()) models.push_back({pair.name + " with mimic joints", pair.mimic});
  for (const auto& named : models) {
    const Model& model = named.model;
    const Eigen::VectorXd q = randomConfiguration(model);
    const Eigen::VectorXd before = randomConfiguration(model);
    const int n = model.nv;
    const auto whole = [&](Data& data, const Eigen::VectorXd& at, const Convention convention, double* copy) {
      if (!internal::crbaGapsKnown(model, data) || n >= int(internal::kCrbaPassColumns))
        return internal::crbaWholeMatrix(model, data, Eigen::Ref<const Eigen::VectorXd>(at), convention, copy);
      crba(model, data, at, convention);
      internal::completeCrbaMatrix(model, data, copy);
    };
    for (const Convention convention : {Convention::LOCAL, Convention::WORLD}) {
      Data cleared(model);
      cleared.M.setZero();
      crba(model, cleared, q, convention);
      const Eigen::MatrixXd expected = cleared.M.selfadjointView<Eigen::Upper>();
      for (const bool fromNaN : {true, false}) {
        Data data(model);
        if (fromNaN) {
          data.M.setConstant(std::numeric_limits<double>::quiet_NaN());
        } else {
          Eigen::MatrixXd scratch(n, n);
          whole(data, before, convention, scratch.data());
          data.M(n - 1, 0) = -0.0;
          data.M(0, n - 1) = std::numeric_limits<double>::quiet_NaN();
          data.M(n / 2, n / 3) = 42.0;
          data.M(n / 3, n / 2) = -1e-300;
        }
        Eigen::MatrixXd copy = Eigen::MatrixXd::Constant(n, n, 7.0);
        whole(data, q, convention, copy.data());
        const std::string what = named.name + (convention == Convention::LOCAL ? ", local" : ", world") +
                                 (fromNaN ? ", from NaN" : ", from an earlier call");
        const auto sameBits = [](const Eigen::MatrixXd& a, const Eigen::MatrixXd& b) {
          return std::memcmp(a.data(), b.data(), sizeof(double) * std::size_t(a.size())) == 0;
        };
        EXPECT_TRUE(sameBits(data.M, expected)) << what << "\n" << data.M - expected;
        EXPECT_TRUE(sameBits(copy, expected)) << what << ": the copy made in the same pass";
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// Failures: the message, and data left exactly as it was.

TEST(CrbaArguments, FailuresLeaveDataUnchanged) {
  Model model, other;
  buildModels::humanoid(model);
  buildModels::manipulator(other);
  Model shortArmature = model;
  shortArmature.armature.resize(3);
  const Eigen::VectorXd q = randomConfiguration(model);
  struct Case {
    std::string name;
    std::function<void(Data&)> call;
    std::string message;
  };
  std::ostringstream sizeMessage;
  sizeMessage << "wrong argument size: expected " << model.nq << ", got " << model.nq + 1
              << "\nhint: The configuration vector is not equal to model.nq.\n";
  const std::vector<Case> cases = {
      {"long q local", [&](Data& d) { crba(model, d, Eigen::VectorXd::Zero(model.nq + 1).eval(), Convention::LOCAL); },
       sizeMessage.str()},
      {"long q world", [&](Data& d) { crba(model, d, Eigen::VectorXd::Zero(model.nq + 1).eval(), Convention::WORLD); },
       sizeMessage.str()},
      {"bad convention", [&](Data& d) { crba(model, d, q, static_cast<Convention>(7)); }, "Bad convention."},
      {"data of another model", [&](Data&) {
         Data d(other);
         crba(model, d, q);
       }, ""},
      {"short armature", [&](Data& d) { crba(shortArmature, d, q); }, ""},
  };
  for (const Case& c : cases) {
    Data data(model);
    crba(model, data, q);
    data.M(3, 1) = 42.0;  // below the diagonal: not written by a successful call either
    const Data before = data;
    try {
      c.call(data);
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const std::invalid_argument& e) {
      if (!c.message.empty()) {
        EXPECT_EQ(std::string(e.what()), c.message) << c.name;
      }
    }
    EXPECT_TRUE(data == before) << c.name << ": data changed";
  }
}

// A Data whose joints do not fit the model is refused before anything is written, whether the joints are checked
// with the first visit of the passes (up to 128 moving joints) or in a sweep of their own (a deeper model); the
// joints are checked in their order, so that the first foreign one gives the error.
TEST(CrbaArguments, JointDataOfAnotherKindRefusedBeforeAnyWrite) {
  Model humanoid;
  buildModels::humanoid(humanoid);
  const Model deep = generatedModel(140, [](int k) { return k - 1; });
  const std::string badGet = "boost::bad_get: failed value get using boost::get";
  const std::string narrowForceSet = "The Data does not fit the Model: a force set of data.Fcrb does not have model.nv "
                                     "columns.";
  struct Case {
    std::string name;
    std::function<void(const Model&, Data&)> spoil;
    std::string message;
    bool localOnly;
  };
  const std::vector<Case> cases = {
      {"last joint of another kind",
       [](const Model& model, Data& d) { d.joints[std::size_t(model.njoints - 1)] = JointDataPX(); }, badGet, false},
      {"first joint of another kind, last force set narrow",
       [](const Model& model, Data& d) {
         d.joints[1] = JointDataSpherical();
         d.Fcrb.back().resize(6, model.nv - 1);
       },
       badGet, false},
      {"last force set narrow", [](const Model& model, Data& d) { d.Fcrb.back().resize(6, model.nv - 1); },
       narrowForceSet, true},
      {"universe's force set narrow", [](const Model&, Data& d) { d.Fcrb[0].resize(6, 0); }, narrowForceSet, true},
  };
  for (const Model* model : {static_cast<const Model*>(&humanoid), &deep}) {
    const Eigen::VectorXd q = randomConfiguration(*model);
    for (const Case& c : cases)
      for (const Convention convention : {Convention::LOCAL, Convention::WORLD}) {
        if (c.localOnly && convention == Convention::WORLD) continue;
        const std::string name = c.name + (model == &deep ? ", deep chain" : ", humanoid") +
                                 (convention == Convention::LOCAL ? ", local" : ", world");
        Data data(*model);
        crba(*model, data, q, convention);
        c.spoil(*model, data);
        const Data before = data;
        try {
          crba(*model, data, q, convention);
          ADD_FAILURE() << name << ": no exception";
        } catch (const boost::bad_get& e) {
          EXPECT_EQ(std::string(e.what()), c.message) << name;
        } catch (const std::invalid_argument& e) {
          EXPECT_EQ(std::string(e.what()), c.message) << name;
        }
        EXPECT_TRUE(data == before) << name << ": data changed";
      }
  }
}

// A joint whose segment of q lies beyond q's end (its model's tables edited) is refused by its calc, in a chain
// whose joints are all found in one visit as in a deeper one.
TEST(CrbaArguments, JointSegmentOutsideQRefused) {
  for (const int n : {12, 140}) {
    Model model = generatedModel(n, [](int k) { return k - 1; });
    const Eigen::VectorXd q = randomConfiguration(model);
    const JointIndex j = 7;  // a revolute joint about z
    ASSERT_EQ(model.joints[j].shortname(), "JointModelRZ");
    model.joints[j].setIndexes(j, model.nq + 2, model.idx_vs[j], model.idx_vExtendeds[j]);
    Data data(model);
    try {
      crba(model, data, q);
      ADD_FAILURE() << n << " joints: no exception";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("q is too short for the joint's segment (idx_q + its size)"),
                std::string::npos)
          << n << " joints: " << e.what();
    }
  }
}

TEST(CrbaArguments, ModelWithOnlyTheUniverse) {
  Model model;
  Data data(model);
  for (const Convention convention : {Convention::LOCAL, Convention::WORLD}) {
    EXPECT_EQ(crba(model, data, Eigen::VectorXd::Zero(0).eval(), convention).size(), 0);
  }
  EXPECT_EQ(data.mass[0], 0.0);
  EXPECT_TRUE(data.com[0].isZero(0.0));
}

// The copy of the passes that runs is the widest the processor has, unless the environment keeps a narrower
// one: that is how the other copies are tested on a processor that has more.
TEST(CrbaWideCopies, PickedByProcessorAndEnvironment) {
  int expected = internal::kBaselinePasses;
#if VELKOR_WIDE_PASSES
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && !std::getenv("VELKOR_NO_WIDE_PASSES")) {
    expected = internal::kAvx2Passes;
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512dq") && !std::getenv("VELKOR_NO_AVX512_PASSES"))
      expected = internal::kAvx512Passes;
  }
#endif
  EXPECT_EQ(internal::widePassCopy(), expected);
  EXPECT_EQ(internal::widePassesEnabled(), expected != internal::kBaselinePasses);
}

}  // namespace algorithm_crba_tests
