// The workspace of a model: the size of every member for the sample models, acceptance by the model's
// check, the sparsity tables of M, independent copies, and exact equality (different sizes included).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "velkor/multibody/data.hpp"
#include "velkor/multibody/sample-models.hpp"

namespace data_tests {

using namespace velkor;
// Most tests here are tables of a name and a small function, applied to a workspace built from a
// sample model, with the name traced on failure. The size test turns each member into a Dims list
// and compares it with one computed from the model alone. The copy and equality tests change one
// member of a fresh copy, then compare it with the untouched original. A member absent from these
// tables is not covered, so the tables have to follow the workspace when it changes. Several tests
// rely on the order of the sample models or on their joint indices.
typedef std::vector<long> Dims;

// The dimsOf overloads give one length for a list, two for a matrix and three for a tensor, so a
// member whose kind changed also fails the comparison. For a list of matrices this sees the outer
// length alone.
template <typename T, typename A>
Dims dimsOf(const std::vector<T, A>& x) {
  return {long(x.size())};
}
// Vectors come through here as well: a column of nv entries gives {nv, 1} and a row gives {1, nv},
// which is why the table spells out the 1.
template <typename D>
Dims dimsOf(const Eigen::MatrixBase<D>& x) {
  return {long(x.rows()), long(x.cols())};
}
Dims dimsOf(const Data::Cholesky& x) { return {long(x.rows()), long(x.cols())}; }
// The order of the dimensions matters: 6 x 6 x 6 and 6 x 36 x 1 both hold 216 coefficients but
// give different lists.
Dims dimsOf(const Data::Tensor3x& x) { return {long(x.dimension(0)), long(x.dimension(1)), long(x.dimension(2))}; }

// The model's sizes that the workspace follows.
struct Sizes {
  // n counts the universe as a joint. nvE also counts the rows of mimic joints, which nv leaves
  // out: the manipulator with a mimic wrist has nv 5 and nvE 6.
  long n, nv, nvE, nf, nmimic;
  explicit Sizes(const Model& m)
      : n(m.njoints), nv(m.nv), nvE(m.nvExtended), nf(m.nframes), nmimic(long(m.mimicking_joints.size())) {}
};

// `actual` reads the workspace and `expected` sees nothing but the model's sizes, so a wrongly
// sized member cannot confirm itself.
struct MemberSize {
  const char* name;
  std::function<Dims(const Data&)> actual;
  std::function<Dims(const Sizes&)> expected;
};
// The member name is pasted after `d.`, so a nested one such as contact_chol.U works too. The
// sizes may mention `s`, the parameter of the second lambda. Braces matter in Dims{...}: Dims{s.n}
// is one entry holding n, whereas Dims(s.n) would be n zeros.
#define MEMBER(m, ...) \
  MemberSize { #m, [](const Data& d) { return dimsOf(d.m); }, [](const Sizes& s) { return Dims{__VA_ARGS__}; } }

// Every member with storage that depends on the model; the fixed-size members and the scratch lists follow.
const std::vector<MemberSize>& memberSizes() {
  // Built once, at the first call. For the plain manipulator (n 7, nv 6) the rows give M {6, 6},
  // staticRegressor {3, 24} and jointTorqueRegressor {6, 60}: the universe has no regressor
  // columns, hence n - 1. Sizes counted in constraints start at 0, but the other dimension is
  // already set, as in dvc_dq {0, 6}.
  static const std::vector<MemberSize> table = {
      MEMBER(joints, s.n), MEMBER(a, s.n), MEMBER(oa, s.n), MEMBER(oa_drift, s.n), MEMBER(oa_augmented, s.n),
      MEMBER(a_gf, s.n), MEMBER(oa_gf, s.n), MEMBER(v, s.n), MEMBER(ov, s.n), MEMBER(f, s.n), MEMBER(of, s.n),
      MEMBER(of_augmented, s.n), MEMBER(h, s.n), MEMBER(oh, s.n), MEMBER(oMi, s.n), MEMBER(liMi, s.n),
      MEMBER(tau, s.nv, 1), MEMBER(nle, s.nv, 1), MEMBER(g, s.nv, 1), MEMBER(oMf, s.nf), MEMBER(Ycrb, s.n),
      MEMBER(dYcrb, s.n), MEMBER(M, s.nv, s.nv), MEMBER(Minv, s.nv, s.nv), MEMBER(C, s.nv, s.nv),
      MEMBER(dHdq, 6, s.nv), MEMBER(dFdq, 6, s.nv), MEMBER(dFdv, 6, s.nv), MEMBER(dFda, 6, s.nv),
      MEMBER(SDinv, 6, s.nv), MEMBER(UDinv, 6, s.nv), MEMBER(IS, 6, s.nv), MEMBER(vxI, s.n), MEMBER(Ivx, s.n),
      MEMBER(B, s.n), MEMBER(oinertias, s.n), MEMBER(oYcrb, s.n), MEMBER(doYcrb, s.n), MEMBER(ddq, s.nv, 1),
      MEMBER(Yaba, s.n), MEMBER(oYaba, s.n), MEMBER(oYaba_contact, s.n), MEMBER(oL, s.n), MEMBER(oK, s.n),
      MEMBER(u, s.nv, 1), MEMBER(Ag, 6, s.nv), MEMBER(dAg, 6, s.nv), MEMBER(Fcrb, s.n), MEMBER(lastChild, s.n),
      MEMBER(nvSubtree, s.n), MEMBER(start_idx_v_fromRow, s.nvE), MEMBER(end_idx_v_fromRow, s.nvE),
      MEMBER(idx_vExtended_to_idx_v_fromRow, s.nvE), MEMBER(mimic_subtree_joint, s.nmimic),
      MEMBER(U, s.nv, s.nv), MEMBER(D, s.nv, 1), MEMBER(Dinv, s.nv, 1), MEMBER(workVector, s.nv, 1),
      MEMBER(parents_fromRow, s.nvE), MEMBER(mimic_parents_fromRow, s.nvE),
      MEMBER(non_mimic_parents_fromRow, s.nvE), MEMBER(supports_fromRow, s.nvE),
      MEMBER(nvSubtree_fromRow, s.nvE), MEMBER(J, 6, s.nvE), MEMBER(dJ, 6, s.nvE), MEMBER(ddJ, 6, s.nvE),
      MEMBER(psid, 6, s.nvE), MEMBER(psidd, 6, s.nvE), MEMBER(dVdq, 6, s.nvE), MEMBER(dAdq, 6, s.nvE),
      MEMBER(dAdv, 6, s.nvE), MEMBER(dtau_dq, s.nv, s.nv), MEMBER(dtau_dv, s.nv, s.nv),
      MEMBER(ddq_dq, s.nv, s.nv), MEMBER(ddq_dv, s.nv, s.nv), MEMBER(ddq_dtau, s.nv, s.nv),
      MEMBER(dvc_dq, 0, s.nv), MEMBER(dac_dq, 0, s.nv), MEMBER(dac_dv, 0, s.nv), MEMBER(dac_da, 0, s.nv),
      MEMBER(osim, 0, 0), MEMBER(dlambda_dq, 0, s.nv), MEMBER(dlambda_dv, 0, s.nv), MEMBER(dlambda_dtau, 0, s.nv),
      MEMBER(dlambda_dx_prox, 0, 0), MEMBER(drhs_prox, 0, s.nv), MEMBER(iMf, s.n), MEMBER(com, s.n),
      MEMBER(vcom, s.n), MEMBER(acom, s.n), MEMBER(mass, s.n), MEMBER(Jcom, 3, s.nv), MEMBER(JMinvJt, 0, 0),
      MEMBER(JMinvJt_cholesky, 0, 0), MEMBER(lambda_c, 0, 1), MEMBER(lambda_c_prox, 0, 1),
      MEMBER(diff_lambda_c, 0, 1), MEMBER(sDUiJt, s.nv, 0), MEMBER(torque_residual, s.nv, 1),
      MEMBER(dq_after, s.nv, 1), MEMBER(impulse_c, 0, 1), MEMBER(staticRegressor, 3, 4 * (s.n - 1)),
      MEMBER(jointTorqueRegressor, s.nv, 10 * (s.n - 1)), MEMBER(kineticEnergyRegressor, 1, 10 * (s.n - 1)),
      MEMBER(potentialEnergyRegressor, 1, 10 * (s.n - 1)), MEMBER(workMatrix6xList, 0),
      MEMBER(workMatrixList_0, 0), MEMBER(workVectorList_0, 0), MEMBER(workVectorList_1, 0),
      MEMBER(workIntList_0, 0), MEMBER(workMotionList, 0), MEMBER(workMatrixList_1, 0), MEMBER(workIntList_1, 0),
      MEMBER(workCholesky_1, 0, 0), MEMBER(kinematic_hessians, 6, s.nv, s.nv),
      MEMBER(contact_chol.U, 0, 0), MEMBER(primal_dual_contact_solution, s.nv, 1),
      MEMBER(primal_rhs_contact, s.nv, 1), MEMBER(d2tau_dqdq, 0, 0, 0),
      MEMBER(d2tau_dvdv, 0, 0, 0), MEMBER(d2tau_dqdv, 0, 0, 0), MEMBER(d2tau_dadq, 0, 0, 0), MEMBER(branch_motion_map, 0), MEMBER(branch_exit_map, 0),
      MEMBER(branch_inverse_inertia, 0), MEMBER(branch_head, 0), MEMBER(branch_parent, 0),
      MEMBER(workIntList_2, 0), MEMBER(dependent_constraint_rows, 0), MEMBER(dependent_constraints, 0),
      MEMBER(workIndexList_2, 0), MEMBER(branch_heads, 0), MEMBER(attached_constraints, 0),
  };
  return table;
}
#undef MEMBER

SE3 translation(double x, double y, double z) { return SE3(Eigen::Matrix3d::Identity(), Eigen::Vector3d(x, y, z)); }

// The manipulator with wrist2 mimicking wrist1 and a revolute hung under the mimic joint, so that a row has a
// mimic parent and a mimic joint has a moving joint below it.
Model manipulatorWithJointUnderMimic() {
  Model model;
  buildModels::manipulator(model, true);
  // The parent is the last joint built so far, the mimic wrist at index 6, so the new joint gets
  // index 7 and extended row 6.
  model.addJoint(model.njoints - 1, JointModelRZ(), translation(0, 0, 0.1), "under_mimic");
  return model;
}

// A chain with a composite joint (revolute then spherical) and a mimic of its first joint.
Model modelWithCompositeAndMimic() {
  Model model;
  const JointIndex a = model.addJoint(0, JointModelRY(), translation(0, 0, 1), "a");
  // Starts with the revolute; the spherical appended next makes it a joint of 1 + 3 = 4
  // velocities.
  JointModelComposite composite{JointModelRX()};
  composite.addJoint(JointModelSpherical(), translation(0.2, 0, 0));
  const JointIndex b = model.addJoint(a, composite, translation(1, 0, 0), "b");
  // Has to come after `a`, because it reads model.joints[a]. The resulting indices are a 1, b 2
  // and c 3; other tests use joints[2] as the composite and joints[3] as the mimic.
  model.addJoint(b, JointModelMimic(JointModelRZ(), model.joints[a], 2., 0.5), SE3::Identity(), "c");
  return model;
}

// ModelCheckAcceptsItsWorkspace picks entries 1, 2 and 3 by position (manipulator, manipulator
// mimic, humanoid), so a new model belongs after those.
std::vector<std::pair<std::string, Model>> sampleModels() {
  std::vector<std::pair<std::string, Model>> models;
  const auto add = [&](const std::string& name, const std::function<void(Model&)>& build) {
    Model model;
    build(model);
    models.emplace_back(name, model);
  };
  // The builder does nothing, which leaves njoints 1 and nv 0: the case where most buffers are
  // empty.
  add("universe only", [](Model&) {});
  add("manipulator", [](Model& m) { buildModels::manipulator(m, false); });
  add("manipulator mimic", [](Model& m) { buildModels::manipulator(m, true); });
  add("humanoid", [](Model& m) { buildModels::humanoid(m, true); });
  add("humanoid fixed base", [](Model& m) { buildModels::humanoid(m, false); });
  add("humanoidRandom", [](Model& m) { buildModels::humanoidRandom(m, true, false); });
  add("humanoidRandom fixed base", [](Model& m) { buildModels::humanoidRandom(m, false, false); });
  add("humanoidRandom mimic", [](Model& m) { buildModels::humanoidRandom(m, true, true); });
  add("humanoidRandom fixed base mimic", [](Model& m) { buildModels::humanoidRandom(m, false, true); });
  models.emplace_back("joint under a mimic joint", manipulatorWithJointUnderMimic());
  models.emplace_back("composite and mimic", modelWithCompositeAndMimic());
  return models;
}

TEST(Data, ConstructorSizesEveryMember) {
  for (const auto& [name, model] : sampleModels()) {
    SCOPED_TRACE(name);
    const Data data(model);
    const Sizes sizes(model);
    for (const MemberSize& m : memberSizes()) EXPECT_EQ(m.actual(data), m.expected(sizes)) << m.name;
    for (std::size_t i = 0; i < data.joints.size(); ++i) {
      // Compares the variant index of the joint data with that of the joint model, so both
      // variants must list their kinds in the same order.
      EXPECT_EQ(data.joints[i].which(), model.joints[i].which()) << "joint " << i;
      // The table checks how many force sets there are; the size of each one is checked here.
      EXPECT_EQ(dimsOf(data.Fcrb[i]), (Dims{6, sizes.nv})) << "Fcrb " << i;
    }
  }
}

TEST(Data, ConstructorInitialisesValues) {
  Model model;
  buildModels::humanoidRandom(model, true, true);
  const Data data(model);
  // A tolerance of 0 makes this an exact test: any nonzero coefficient or NaN fails it. An empty
  // matrix passes.
  const auto zero = [](const auto& x) { return x.isZero(0); };
  // The members read in this loop have one entry per joint, so the length of `a` bounds them all.
  for (std::size_t i = 0; i < data.a.size(); ++i) {
    EXPECT_TRUE(zero(data.a[i].toVector()) && zero(data.f[i].toVector()) && zero(data.com[i])) << i;
    EXPECT_TRUE(data.oMi[i] == SE3::Identity() && data.liMi[i] == SE3::Identity() && data.iMf[i] == SE3::Identity());
    EXPECT_TRUE(data.Ycrb[i] == Inertia::Zero() && zero(data.Yaba[i]) && zero(data.Fcrb[i])) << i;
    EXPECT_EQ(data.mass[i], 0.);
  }
  // U is the exception among the square matrices: it starts as the identity, not as zero.
  EXPECT_TRUE(data.U.isIdentity(0));
  EXPECT_TRUE(zero(data.M) && zero(data.tau) && zero(data.J) && zero(data.bodyRegressor) && zero(data.work6x6_3));
  EXPECT_TRUE(zero(data.hg.toVector()) && data.Ig == Inertia::Zero());
  // The two second-derivative tensors have size 0 at this point, so the inner loop reads
  // coefficients of the Hessians alone.
  for (const Data::Tensor3x* t : {&data.kinematic_hessians, &data.d2tau_dqdq, &data.d2tau_dadq})
    for (long k = 0; k < t->size(); ++k) ASSERT_EQ(t->data()[k], 0.) << k;
  EXPECT_EQ(data.kinetic_energy + data.potential_energy + data.mechanical_energy, 0.);
  // The 0 x 0 decompositions must already report Success, so that info() has a defined answer
  // before anything is factorised.
  EXPECT_EQ(data.JMinvJt_cholesky.info(), Eigen::Success);
  EXPECT_EQ(data.workCholesky_1.info(), Eigen::Success);

  // Without a model, the members sized by one are empty, while the fixed-size ones are still set
  // to zero.
  const Data empty;
  EXPECT_TRUE(empty.joints.empty() && empty.a.empty() && empty.tau.size() == 0 && empty.M.size() == 0);
  EXPECT_TRUE(zero(empty.work6x6_0) && zero(empty.bodyRegressor) && zero(empty.hg.toVector()));
  EXPECT_EQ(empty.kinematic_hessians.size(), 0);
  EXPECT_EQ(empty.kinetic_energy, 0.);
  EXPECT_EQ(empty.JMinvJt_cholesky.info(), Eigen::Success);
  // Copying must carry over the state of a decomposition that has never factorised anything.
  EXPECT_EQ(Data(empty).workCholesky_1.info(), Eigen::Success);
}

TEST(Data, ModelCheckAcceptsItsWorkspace) {
  const auto models = sampleModels();
  for (const auto& [name, model] : models) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(model.check());
    EXPECT_TRUE(model.check(Data(model)));
    // The model with the universe alone is left out, so nothing is claimed about it against an
    // empty workspace.
    if (model.njoints > 1) { EXPECT_FALSE(model.check(Data())); }
    // The second derivatives of tau as a computation fills them (or another writer's archive holds them).
    Data filled(model);
    for (Data::Tensor3x* t : {&filled.d2tau_dqdq, &filled.d2tau_dvdv, &filled.d2tau_dqdv, &filled.d2tau_dadq})
      t->resize(model.nv, model.nv, model.nv);
    // check() must therefore take these tensors in both forms: empty, as the constructor leaves
    // them, and nv x nv x nv.
    EXPECT_TRUE(model.check(filled));
  }
  // A workspace of another model is refused.
  EXPECT_FALSE(models[1].second.check(Data(models[3].second)));
  EXPECT_FALSE(models[3].second.check(Data(models[1].second)));
  // Both models have 7 joints but nv is 6 in one and 5 in the other, so comparing joint counts
  // would not be enough to refuse this.
  EXPECT_FALSE(models[1].second.check(Data(models[2].second)));
}

TEST(Data, SparsityTablesOfAChain) {
  // lastChild and nvSubtree have one entry per joint, the universe first; the other int tables
  // have one entry per extended row. A parent of -1 means that no such row exists above.
  struct Case {
    const char* name;
    Model model;
    std::vector<int> lastChild, nvSubtree, parents, mimicParents, nonMimicParents, idxV, nvSubtreeRow;
    std::vector<std::size_t> mimicSubtree;
  };
  Model manipulator, mimic;
  buildModels::manipulator(manipulator, false);
  buildModels::manipulator(mimic, true);
  // In the mimic manipulator, row 5 shares velocity index 4 with row 4 and adds no velocity, so
  // its subtree count is 0. With a joint hung below it, row 6 has mimic parent 5, nearest
  // non-mimic parent 4 and velocity index 5. mimicSubtree then names joint 7, the first moving
  // joint under the mimic, where it held 0 before.
  const std::vector<Case> cases = {
      {"manipulator", manipulator, {6, 6, 6, 6, 6, 6, 6}, {6, 6, 5, 4, 3, 2, 1}, {-1, 0, 1, 2, 3, 4},
       {-1, -1, -1, -1, -1, -1}, {-1, 0, 1, 2, 3, 4}, {0, 1, 2, 3, 4, 5}, {6, 5, 4, 3, 2, 1}, {}},
      {"manipulator mimic", mimic, {6, 6, 6, 6, 6, 6, 6}, {5, 5, 4, 3, 2, 1, 0}, {-1, 0, 1, 2, 3, 4},
       {-1, -1, -1, -1, -1, -1}, {-1, 0, 1, 2, 3, 4}, {0, 1, 2, 3, 4, 4}, {5, 4, 3, 2, 1, 0}, {0}},
      {"joint under a mimic joint", manipulatorWithJointUnderMimic(), {7, 7, 7, 7, 7, 7, 7, 7},
       {6, 6, 5, 4, 3, 2, 1, 1}, {-1, 0, 1, 2, 3, 4, 5}, {-1, -1, -1, -1, -1, -1, 5}, {-1, 0, 1, 2, 3, 4, 4},
       {0, 1, 2, 3, 4, 4, 5}, {6, 5, 4, 3, 2, 1, 1}, {7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Data data(c.model);
    EXPECT_EQ(data.lastChild, c.lastChild);
    EXPECT_EQ(data.nvSubtree, c.nvSubtree);
    EXPECT_EQ(data.parents_fromRow, c.parents);
    EXPECT_EQ(data.mimic_parents_fromRow, c.mimicParents);
    EXPECT_EQ(data.non_mimic_parents_fromRow, c.nonMimicParents);
    EXPECT_EQ(data.idx_vExtended_to_idx_v_fromRow, c.idxV);
    EXPECT_EQ(data.start_idx_v_fromRow, c.idxV);  // one row per joint in these chains
    EXPECT_EQ(data.end_idx_v_fromRow, c.idxV);
    EXPECT_EQ(data.nvSubtree_fromRow, c.nvSubtreeRow);
    EXPECT_EQ(data.mimic_subtree_joint, c.mimicSubtree);
    // Rebuilds each support by climbing parents_fromRow until -1. Inserting at the front turns the
    // climb 2, 1, 0 from row 2 into the ascending list {0, 1, 2}.
    for (int r = 0; r < int(data.supports_fromRow.size()); ++r) {
      std::vector<int> chain;
      for (int k = r; k >= 0; k = data.parents_fromRow[k]) chain.insert(chain.begin(), k);
      EXPECT_EQ(data.supports_fromRow[r], chain) << "row " << r;
    }
  }
}

TEST(Data, RowsOfMultiDimensionalJoints) {
  Model model;
  buildModels::humanoid(model, true);  // a free flyer (rows 0 to 5) carrying four limbs and a chest
  const Data data(model);
  for (int r = 0; r < 6; ++r) {
    // Each row of a joint stores the range of the whole joint, so the six rows hold the same 0 and
    // 5.
    EXPECT_EQ(data.start_idx_v_fromRow[r], 0) << r;
    EXPECT_EQ(data.end_idx_v_fromRow[r], 5) << r;
    // Inside one joint the rows form a chain: row 3 has parent 2, and row 0 has -1, nothing being
    // above it.
    EXPECT_EQ(data.parents_fromRow[r], r - 1) << r;
    // A row counts itself and what follows it: row 0 covers nv velocities and row 5 covers nv - 5.
    EXPECT_EQ(data.nvSubtree_fromRow[r], model.nv - r) << r;
  }
  // Every limb starts right below the free flyer's last row.
  for (std::size_t j = 2; j < std::size_t(model.njoints); ++j)
    if (model.parents[j] == 1) { EXPECT_EQ(data.parents_fromRow[model.idx_vExtendeds[j]], 5) << model.names[j]; }
}

TEST(Data, CopiesAreIndependent) {
  for (const auto& [name, model] : sampleModels()) {
    SCOPED_TRACE(name);
    Data source(model);
    // Random contents, because a copy that merely rebuilt the zeros of a new workspace would
    // otherwise look equal.
    source.tau.setRandom();
    source.kinematic_hessians.setRandom();
    // Taken before any edit; comparing `source` with it later shows whether a change to a copy
    // reached the source.
    const Data reference(source);
    Data copy(source);
    Data assigned;
    // Assigning over a default-built workspace makes the members grow from size 0, a different
    // path from the copy constructor.
    assigned = source;
    for (const Data* d : {&copy, &assigned}) {
      EXPECT_TRUE(*d == source);
      // Empty buffers have no storage to tell apart, so the addresses are compared only when there
      // are coefficients.
      if (source.tau.size()) { EXPECT_NE(d->tau.data(), source.tau.data()); }
      if (source.M.size()) { EXPECT_NE(d->M.data(), source.M.data()); }
      if (source.kinematic_hessians.size()) { EXPECT_NE(d->kinematic_hessians.data(), source.kinematic_hessians.data()); }
    }
    // One edit for each way of holding storage. They also have to work on the model with nv 0,
    // which is why Jcom and the tensor are resized instead of being written at an index.
    const std::vector<std::pair<const char*, std::function<void(Data&)>>> edits = {
        {"joint data", [](Data& d) { d.joints.back() = JointDataFreeFlyer(); }},
        {"vector member", [](Data& d) { d.a.back().linear()[0] = 3.; }},
        {"dense member", [](Data& d) { d.Jcom.resize(3, d.Jcom.cols() + 1); d.Jcom.setOnes(); }},
        {"tensor member", [](Data& d) { d.d2tau_dvdv.resize(1, 1, 1); d.d2tau_dvdv.setConstant(4.); }},
        {"inner vector", [](Data& d) { d.supports_fromRow.emplace_back(1, 7); }},
        {"energy", [](Data& d) { d.kinetic_energy = 1.; }},
    };
    for (const auto& e : edits) {
      SCOPED_TRACE(e.first);
      Data changed(source);
      e.second(changed);
      EXPECT_FALSE(changed == source);
      EXPECT_TRUE(source == reference);
    }
  }
}

TEST(Data, CopyOfCompositeAndMimicJointData) {
  const Model model = modelWithCompositeAndMimic();
  Data source(model);
  Eigen::VectorXd q = Eigen::VectorXd::Random(model.nq), v = Eigen::VectorXd::Random(model.nv);
  // Fills the joint data with values from a random state, so that the copy has more than defaults
  // to carry over. Joint 0 is the universe and is skipped.
  for (std::size_t i = 1; i < model.joints.size(); ++i) model.joints[i].calc(source.joints[i], q, v);
  Data copy(source);
  ASSERT_TRUE(copy == source);
  // boost::get on a pointer gives null when the variant holds another kind; the ASSERT below stops
  // before such a pointer is used.
  auto* composite = boost::get<JointDataComposite>(&copy.joints[2].toVariant());
  auto* mimic = boost::get<JointDataMimic>(&copy.joints[3].toVariant());
  ASSERT_TRUE(composite && mimic);
  ASSERT_GT(mimic->m_q_transform.size(), 0);
  const auto* sourceComposite = boost::get<JointDataComposite>(&source.joints[2].toVariant());
  EXPECT_NE(composite, sourceComposite);
  // A separate copy of the child, taken before the edit, to show that replacing the child in the
  // copied composite leaves the source's own child alone.
  const JointData sourceChild = sourceComposite->joints[1];
  composite->joints[1] = JointDataRX();
  EXPECT_TRUE(sourceComposite->joints[1] == sourceChild);
  // The size was asserted above, so entry 0 exists. Changing it must break equality, which shows
  // that the comparison looks inside the mimic data.
  mimic->m_q_transform[0] += 1.;
  EXPECT_FALSE(copy == source);
  EXPECT_TRUE(Data(source) == source);
}

TEST(Data, JointDataAssignmentAcrossKinds) {
  const Model model = modelWithCompositeAndMimic();
  const Data data(model);
  // Two plain kinds, a composite and a mimic. The 16 combinations cover assignments from plain to
  // boxed, from boxed to plain, and between equal kinds.
  const std::vector<JointData> samples = {JointDataRX(), JointDataFreeFlyer(), data.joints[2], data.joints[3]};
  for (const JointData& from : samples)
    for (const JointData& to : samples) {
      JointData target = to;
      target = from;
      EXPECT_EQ(target.which(), from.which());
      EXPECT_TRUE(isEqualJointData(target, from)) << from.shortname() << " over " << to.shortname();
      // Source and target are the same object here. An assignment that released the target's
      // payload before copying would lose the value.
      target = static_cast<const JointData&>(target);
      EXPECT_TRUE(isEqualJointData(target, from)) << "self-assignment of " << from.shortname();
    }
}

// Joint data compare their dense forms first: different kinds and different sizes are unequal, never read.
TEST(Data, JointDataEquality) {
  const Model model = modelWithCompositeAndMimic();
  const Data data(model);
  // Same first two joints as the model's composite plus a prismatic one, so the two differ in size
  // but not in kind.
  JointModelComposite bigger{JointModelRX()};
  bigger.addJoint(JointModelSpherical(), translation(0.2, 0, 0)).addJoint(JointModelPY());
  // This composite is never added to a model, so it is given its joint, configuration and velocity
  // indexes by hand before createData().
  bigger.setIndexes(1, 0, 0);
  // The two HX entries have the same kind and sizes and differ in pitch alone, so equality has to
  // look at values as well.
  const std::vector<std::pair<const char*, JointData>> samples = {
      {"RX", JointDataRX()},
      {"free flyer", JointDataFreeFlyer()},
      {"HX pitch 0.2", JointModelHX(0.2).createData()},
      {"HX pitch 0.3", JointModelHX(0.3).createData()},
      {"composite of two", data.joints[2]},
      {"composite of three", bigger.createData()},
      {"mimic", data.joints[3]},
  };
  for (std::size_t i = 0; i < samples.size(); ++i)
    for (std::size_t j = 0; j < samples.size(); ++j) {
      // Each sample may equal itself and no other. Both loops run over the full list, so each
      // mixed pair is compared in both orders.
      EXPECT_EQ(isEqualJointData(samples[i].second, samples[j].second), i == j)
          << samples[i].first << " against " << samples[j].first;
    }
}

TEST(Data, EqualityDetectsEachComparedMember) {
  Model model;
  buildModels::humanoidRandom(model, true, true);
  const Data base(model);
  // Each row changes one member. Some add nothing but zeros, such as "mass length" or lambda_c
  // grown from 0 to 3 entries; there the size is the only difference, and it must count.
  const std::vector<std::pair<const char*, std::function<void(Data&)>>> unequal = {
      {"joints kind", [](Data& d) { d.joints[1] = JointDataRX(); }},
      {"joints count", [](Data& d) { d.joints.pop_back(); }},
      {"oa_drift", [](Data& d) { d.oa_drift[2].angular()[1] = 1.; }},
      {"oh", [](Data& d) { d.oh[3].linear()[0] = 1.; }},
      {"liMi", [](Data& d) { d.liMi[1].translation()[2] = 1.; }},
      {"g", [](Data& d) { d.g[0] = 1.; }},
      {"oMf", [](Data& d) { d.oMf.back().translation()[0] = 1.; }},
      {"Ycrb", [](Data& d) { d.Ycrb[1] = Inertia::Identity(); }},
      {"dYcrb", [](Data& d) { d.dYcrb[1](0, 5) = 1.; }},
      {"Minv", [](Data& d) { d.Minv(0, 1) = 1.; }},
      {"IS", [](Data& d) { d.IS(5, 0) = 1.; }},
      {"Ivx", [](Data& d) { d.Ivx[0](1, 1) = 1.; }},
      {"oinertias", [](Data& d) { d.oinertias[2] = Inertia::Identity(); }},
      {"oK", [](Data& d) { d.oK[4](2, 3) = 1.; }},
      {"u", [](Data& d) { d.u[3] = 1.; }},
      {"dhg", [](Data& d) { d.dhg.angular()[2] = 1.; }},
      {"Ig", [](Data& d) { d.Ig = Inertia::Identity(); }},
      {"Fcrb", [](Data& d) { d.Fcrb[2](0, 0) = 1.; }},
      {"Fcrb columns", [](Data& d) { d.Fcrb[2].conservativeResize(6, d.Fcrb[2].cols() + 1); d.Fcrb[2].rightCols(1).setZero(); }},
      {"end_idx_v_fromRow", [](Data& d) { d.end_idx_v_fromRow[0] = 9; }},
      {"Dinv", [](Data& d) { d.Dinv[0] = 1.; }},
      {"mimic_subtree_joint", [](Data& d) { d.mimic_subtree_joint.push_back(3); }},
      {"supports_fromRow", [](Data& d) { d.supports_fromRow[4].push_back(40); }},
      {"nvSubtree_fromRow", [](Data& d) { d.nvSubtree_fromRow[1] = 0; }},
      {"psidd", [](Data& d) { d.psidd(1, 1) = 1.; }},
      {"ddq_dv", [](Data& d) { d.ddq_dv(1, 0) = 1.; }},
      {"drhs_prox", [](Data& d) { d.drhs_prox.setOnes(1, 1); }},
      {"iMf", [](Data& d) { d.iMf[0].translation()[1] = 1.; }},
      {"acom", [](Data& d) { d.acom[0][2] = 1.; }},
      {"mass", [](Data& d) { d.mass[0] = 1.; }},
      {"mass length", [](Data& d) { d.mass.push_back(0.); }},
      {"Jcom", [](Data& d) { d.Jcom(2, 0) = 1.; }},
      {"mechanical_energy", [](Data& d) { d.mechanical_energy = 1.; }},
      {"JMinvJt", [](Data& d) { d.JMinvJt.setZero(2, 2); }},
      {"lambda_c", [](Data& d) { d.lambda_c.setZero(3); }},
      {"diff_lambda_c", [](Data& d) { d.diff_lambda_c.setZero(1); }},
      {"sDUiJt", [](Data& d) { d.sDUiJt.setZero(d.sDUiJt.rows(), 2); }},
      {"impulse_c", [](Data& d) { d.impulse_c.setOnes(2); }},
      {"staticRegressor", [](Data& d) { d.staticRegressor(0, 0) = 1.; }},
      {"bodyRegressor", [](Data& d) { d.bodyRegressor(5, 9) = 1.; }},
      {"jointTorqueRegressor", [](Data& d) { d.jointTorqueRegressor(0, 0) = 1.; }},
      {"primal_dual_contact_solution", [](Data& d) { d.primal_dual_contact_solution.setZero(d.primal_dual_contact_solution.size() + 6); }},
      {"kinematic_hessians", [](Data& d) { d.kinematic_hessians(5, 2, 3) = 1.; }},
      {"kinematic_hessians dimensions", [](Data& d) { d.kinematic_hessians.resize(6, 1, 1); d.kinematic_hessians.setZero(); }},
      {"d2tau_dadq filled", [](Data& d) { d.d2tau_dadq.resize(d.tau.size(), d.tau.size(), d.tau.size()); d.d2tau_dadq.setZero(); }},
      {"tau NaN", [](Data& d) { d.tau[0] = std::numeric_limits<double>::quiet_NaN(); }},
  };
  for (const auto& c : unequal) {
    SCOPED_TRACE(c.first);
    Data changed(base);
    c.second(changed);
    const Data before(changed);
    // Compared in both orders, since a size check made from one side could miss a member that is
    // longer on the other.
    EXPECT_FALSE(changed == base);
    EXPECT_FALSE(base == changed);
    EXPECT_TRUE(changed != base);
    EXPECT_TRUE(base == Data(model));  // comparing changed neither side
    // NaN differs from itself, so a workspace holding one is not equal even to its own copy, and
    // this test is skipped for that row.
    if (std::string(c.first) != "tau NaN") { EXPECT_TRUE(changed == before); }
  }
  // Changes that equality does not see: members left out of the comparison, and -0, which equals 0
  // in floating point. If one of these members joins the comparison, its row belongs in the list
  // above.
  const std::vector<std::pair<const char*, std::function<void(Data&)>>> ignored = {
      {"B", [](Data& d) { d.B[1](0, 0) = 1.; }},
      {"ddq_dtau", [](Data& d) { d.ddq_dtau.setOnes(2, 5); }},
      {"contact_chol", [](Data& d) { d.contact_chol.D.setOnes(4); }},
      {"primal_rhs_contact", [](Data& d) { d.primal_rhs_contact.setOnes(3); }},
      {"kineticEnergyRegressor", [](Data& d) { d.kineticEnergyRegressor.setOnes(); }},
      {"potentialEnergyRegressor", [](Data& d) { d.potentialEnergyRegressor.resize(0); }},
      {"scratch", [](Data& d) { d.workVector.setOnes(); d.work6x6_2.setOnes(); d.dependent_constraints.resize(2); }},
      {"signed zero", [](Data& d) { d.tau[0] = -0.; d.M(1, 1) = -0.; }},
  };
  for (const auto& c : ignored) {
    SCOPED_TRACE(c.first);
    Data changed(base);
    c.second(changed);
    EXPECT_TRUE(changed == base);
    EXPECT_FALSE(changed != base);
  }
}

TEST(Data, WorkspacesOfDifferentModelsAreUnequal) {
  const auto models = sampleModels();
  std::vector<Data> data;
  std::vector<Dims> shapes;
  for (const auto& entry : models) {
    data.emplace_back(entry.second);
    const Sizes s(entry.second);
    // Four sizes stand for a model. Two workspaces with the same four are not compared, since they
    // might or might not be equal.
    shapes.push_back({s.n, s.nv, s.nvE, s.nf});
  }
  // The default-built workspace takes part too; it differs even from the universe-only one, which
  // has one joint.
  data.emplace_back();
  shapes.push_back({0, 0, 0, 0});
  for (std::size_t i = 0; i < data.size(); ++i) {
    EXPECT_TRUE(data[i] == data[i]) << i;
    for (std::size_t j = 0; j < data.size(); ++j)
      if (shapes[i] != shapes[j]) { EXPECT_FALSE(data[i] == data[j]) << i << " against " << j; }
  }
}

// Every dense member made longer on one side only: unequal in both orders, without reading past the shorter.
TEST(Data, MembersOfDifferentSizesAreUnequal) {
  Model model;
  buildModels::manipulator(model, false);
  const Data base(model);
  // The values stay zero as in `base`, so the shape is what differs. M as 12 x 3 and Minv as 1 x
  // 36 still hold the 36 coefficients of a 6 x 6 matrix, and the 6 x 36 x 1 Hessians the 216 of 6
  // x 6 x 6: comparing coefficient counts would call them equal.
  const std::vector<std::pair<const char*, std::function<void(Data&)>>> grow = {
      {"tau", [](Data& d) { d.tau.setZero(d.tau.size() + 1); }},
      {"M rows", [](Data& d) { d.M.setZero(d.M.rows() + 1, d.M.cols()); }},
      {"M transposed shape", [](Data& d) { d.M.setZero(d.M.cols() * 2, d.M.rows() / 2); }},
      {"Minv", [](Data& d) { d.Minv.setZero(1, 36); }},
      {"J", [](Data& d) { d.J.setZero(6, d.J.cols() + 1); }},
      {"dtau_dq", [](Data& d) { d.dtau_dq.setZero(0, 0); }},
      {"lambda_c_prox", [](Data& d) { d.lambda_c_prox.setZero(6); }},
      {"com", [](Data& d) { d.com.pop_back(); }},
      {"oYaba", [](Data& d) { d.oYaba.emplace_back(Eigen::Matrix<double, 6, 6>::Zero()); }},
      {"d2tau_dqdv", [](Data& d) { d.d2tau_dqdv.resize(6, 6, 7); d.d2tau_dqdv.setZero(); }},
      {"kinematic_hessians order", [](Data& d) { d.kinematic_hessians.resize(6, 36, 1); d.kinematic_hessians.setZero(); }},
  };
  for (const auto& c : grow) {
    SCOPED_TRACE(c.first);
    Data changed(base);
    c.second(changed);
    EXPECT_FALSE(changed == base);
    // With the operands swapped, the longer member is on the other side, so a loop bounded by the
    // left one would run past the end here or in the line above.
    EXPECT_FALSE(base == changed);
  }
}

}  // namespace data_tests
