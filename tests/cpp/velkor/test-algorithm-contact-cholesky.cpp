// Rigid constraints on the humanoid: the sparsity walk on a small tree, the constraint Jacobian against the
// relative velocity of the two frames, and the contact Cholesky factorisation of the KKT matrix against dense
// linear algebra (with and without damping), with its inverse and its Delassus operator.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/cpp/velkor/dynamics-test-models.hpp"
#include "velkor/algorithm/constrained-dynamics.hpp"
#include "velkor/algorithm/compute-minverse.hpp"
#include "velkor/algorithm/contact-cholesky.hpp"
#include "velkor/algorithm/joint-configuration.hpp"
#include "velkor/algorithm/crba.hpp"
#include "velkor/algorithm/kinematics.hpp"

namespace algorithm_contact_cholesky_tests {

using namespace velkor;
using velkor::dynamics_testing::randomConfiguration;

// One row of a table of constraints. Joints are given by name, so the table can exist before any
// model does; buildConstraints turns the names into indices.
struct ConstraintCase {
  const char* name;
  ContactType type;
  const char* joint1;
  const char* joint2;  // nullptr: the world
  ReferenceFrame frame;
};

// Draws new random placements on every call, so two calls with the same cases give different
// constraints. A test has to keep the returned vector and use it both for the computation and for
// the expected values.
RigidConstraintModelVector buildConstraints(const Model& model, const std::vector<ConstraintCase>& cases) {
  RigidConstraintModelVector cms;
  for (const ConstraintCase& c : cases) {
    const JointIndex j1 = model.getJointId(c.joint1);
    // Index 0 is the universe, which is how a constraint to the world is expressed.
    const JointIndex j2 = c.joint2 ? model.getJointId(c.joint2) : 0;
    cms.emplace_back(c.type, model, j1, SE3::Random(), j2, SE3::Random(), c.frame);
    cms.back().name = c.name;
  }
  return cms;
}

// The velocity of frame 1 relative to frame 2 that the constraint rows measure, from the body velocities.
Eigen::VectorXd relativeVelocity(const RigidConstraintModel& cm, const Data& data, const RigidConstraintData& cd) {
  // Body velocities are held in each joint's own frame and are brought to the world frame before
  // they are subtracted. The universe does not move, so index 0 counts as zero. The caller must
  // have run forwardKinematics with a velocity and filled the placements in cd.
  const Motion ov1 = cm.joint1_id ? Motion(data.oMi[cm.joint1_id].act(data.v[cm.joint1_id])) : Motion::Zero();
  const Motion ov2 = cm.joint2_id ? Motion(data.oMi[cm.joint2_id].act(data.v[cm.joint2_id])) : Motion::Zero();
  // LOCAL rows use the axes of frame 1. Otherwise the rows keep the world axes but are still taken
  // at the origin of frame 1.
  const SE3 at1 = cm.reference_frame == LOCAL ? cd.oMc1 : SE3(Eigen::Matrix3d::Identity(), cd.oMc1.translation());
  // For a frame constraint both spatial velocities are taken at the same point, the origin of
  // frame 1, so the difference is that of two rigid motions and gives six rows.
  if (cm.type == CONTACT_6D) return at1.actInv(Motion(ov1 - ov2)).toVector();
  const Eigen::Vector3d point1 = cd.oMc1.rotation() * cd.oMc1.actInv(ov1).linear();  // world axes
  // A point constraint takes each body's velocity at its own contact point, here the origin of
  // frame 2. While the two points lie apart, this differs from the linear part of the 6-D case.
  const Eigen::Vector3d point2 = cd.oMc2.rotation() * cd.oMc2.actInv(ov2).linear();
  return at1.rotation().transpose() * (point1 - point2);
}

TEST(ConstraintModel, SparsityWalksBothBranches) {
  // 0 - 1 - 2 - 3 and 1 - 4, one dof each.
  Model model;
  JointIndex j1 = model.addJoint(0, JointModel(JointModelRZ()), SE3::Identity(), "j1");
  JointIndex j2 = model.addJoint(j1, JointModel(JointModelRZ()), SE3::Identity(), "j2");
  JointIndex j3 = model.addJoint(j2, JointModel(JointModelRZ()), SE3::Identity(), "j3");
  JointIndex j4 = model.addJoint(j1, JointModel(JointModelRZ()), SE3::Identity(), "j4");
  const RigidConstraintModel six(CONTACT_6D, model, j3, SE3::Identity(), j4, SE3::Identity());
  // Joint 1 supports both bodies and moves them as one, so it adds nothing to a relative velocity
  // taken at a single point. Its column 0 is left out, and joints 2, 3 and 4 give columns 1, 2 and
  // 3.
  EXPECT_EQ(six.joint1_chain_ids, (std::vector<JointIndex>{2, 3}));
  EXPECT_EQ(six.joint2_chain_ids, (std::vector<JointIndex>{4}));
  EXPECT_EQ(six.colwise_span_indexes, (std::vector<Eigen::Index>{1, 2, 3}));
  EXPECT_EQ(six.colwise_exclusive_indexes, (std::vector<Eigen::Index>{1, 2, 3}));
  const RigidConstraintModel three(CONTACT_3D, model, j3, SE3::Identity(), j4, SE3::Identity());
  // The two points of a 3-D constraint may lie apart, so even a shared joint can give them
  // different velocities. Joint 1 therefore stays in both chains and column 0 enters the span,
  // while the exclusive columns still leave it out.
  EXPECT_EQ(three.joint1_chain_ids, (std::vector<JointIndex>{1, 2, 3}));
  EXPECT_EQ(three.joint2_chain_ids, (std::vector<JointIndex>{1, 4}));
  EXPECT_EQ(three.colwise_span_indexes, (std::vector<Eigen::Index>{0, 1, 2, 3}));
  EXPECT_EQ(three.colwise_exclusive_indexes, (std::vector<Eigen::Index>{1, 2, 3}));
  EXPECT_EQ(three.createData().constraint_workspace_1.rows(), 3);
  EXPECT_THROW(RigidConstraintModel(CONTACT_6D, model, j3, WORLD), std::invalid_argument);
  // The model has joints 0 to 4, so 5 is the first index that does not exist.
  EXPECT_THROW(RigidConstraintModel(CONTACT_6D, model, 5, LOCAL), std::out_of_range);
  EXPECT_THROW(BaumgarteCorrectorParameters(7), std::invalid_argument);
}

// Tests pick entries by position, so a new one belongs at the end. Entry 4 has dependent rows, and
// a set that contains it can be solved only with damping.
const std::vector<ConstraintCase> kHumanoidConstraints = {
    {"right foot, frame", CONTACT_6D, "rleg_wrist2_joint", nullptr, LOCAL},
    {"left foot, frame, world axes", CONTACT_6D, "lleg_wrist2_joint", nullptr, LOCAL_WORLD_ALIGNED},
    {"right hand, point", CONTACT_3D, "rarm_wrist2_joint", nullptr, LOCAL},
    {"hands, point", CONTACT_3D, "rarm_elbow_joint", "larm_wrist2_joint", LOCAL_WORLD_ALIGNED},
    {"head to left hand, frame", CONTACT_6D, "head2_joint", "larm_elbow_joint", LOCAL},
    {"hand to hand, point, local", CONTACT_3D, "larm_shoulder2_joint", "rarm_shoulder3_joint", LOCAL},
};

TEST(ContactCholesky, JacobianIsTheRelativeVelocityOfTheFrames) {
  std::srand(7);
  Model model;
  buildModels::humanoid(model);
  Data data(model);
  const RigidConstraintModelVector cms = buildConstraints(model, kHumanoidConstraints);
  RigidConstraintDataVector cds;
  for (const auto& cm : cms) cds.push_back(cm.createData());
  const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv);
  // Both calls must use the same q: the Jacobian and the velocity it is compared with are only
  // equal at one configuration.
  crbaWorldConvention(model, data, q);
  forwardKinematics(model, data, q, v);
  for (std::size_t i = 0; i < cms.size(); ++i) {
    // Places the two contact frames in the world. relativeVelocity reads these placements, so this
    // has to follow the kinematics and come before the comparison.
    cms[i].updatePlacements(model, data, cds[i]);
    // Begins at zero so that columns of joints that do not support the constraint count as zero in
    // the product with v.
    Data::RowMatrixXs Jc = Data::RowMatrixXs::Zero(cms[i].size(), model.nv);
    cms[i].jacobian(model, data, cds[i], Jc.block(0, 0, cms[i].size(), model.nv));
    EXPECT_TRUE((Jc * v).isApprox(relativeVelocity(cms[i], data, cds[i]), 1e-10)) << kHumanoidConstraints[i].name;
  }
}

// Builds the KKT matrix K from M and a Jacobian measured column by column, then compares the
// factorisation's products, solves and inverses with dense algebra on K.
TEST(ContactCholesky, SolvesTheKktSystemOfTheHumanoid) {
  std::srand(11);
  Model model;
  buildModels::humanoid(model);
  struct Case {
    const char* name;
    std::vector<std::size_t> constraints;  // rows of kHumanoidConstraints
    double mu;
  };
  // The sets have 12, 18, 27 and 0 rows. The one with every constraint includes the head to left
  // hand tie, whose rows are dependent, so without damping its K would be singular.
  const std::vector<Case> cases = {
      {"two feet, undamped", {0, 1}, 0.0},
      {"feet, hand and hands, undamped", {0, 1, 2, 3}, 0.0},
      {"every constraint, damped", {0, 1, 2, 3, 4, 5}, 1e-3},
      {"no constraint", {}, 0.0},
  };
  for (const Case& c : cases) {
    std::vector<ConstraintCase> chosen;
    for (const std::size_t k : c.constraints) chosen.push_back(kHumanoidConstraints[k]);
    const RigidConstraintModelVector cms = buildConstraints(model, chosen);
    RigidConstraintDataVector cds;
    for (const auto& cm : cms) cds.push_back(cm.createData());
    Data data(model);
    ContactCholeskyDecomposition chol(model, cms);
    const Eigen::Index m = chol.constraintDim(), nv = model.nv, n = m + nv;
    Eigen::MatrixXd J(m, nv);
    const Eigen::VectorXd q = randomConfiguration(model);
    // Must come before compute, which factorises the M left in data.
    crbaWorldConvention(model, data, q);
    // Also leaves the contact placements in cds; relativeVelocity uses them below without a
    // separate updatePlacements.
    chol.compute(model, data, cms, cds, c.mu);
    for (Eigen::Index k = 0; k < nv; ++k) {
      // With the unit velocity along k, the relative velocity is column k of J. This gives J
      // without calling the library's own Jacobian code. The configuration stays at q, so the
      // placements in cds remain right.
      forwardKinematics(model, data, q, Eigen::VectorXd::Unit(nv, k).eval());
      Eigen::Index row = 0;
      for (std::size_t i = 0; i < cms.size(); ++i) {
        J.block(row, k, cms[i].size(), 1) = relativeVelocity(cms[i], data, cds[i]);
        row += cms[i].size();
      }
    }
    const Eigen::MatrixXd M = data.M.selfadjointView<Eigen::Upper>();
    Eigen::MatrixXd K(n, n);
    K << -c.mu * Eigen::MatrixXd::Identity(m, m), J, J.transpose(), M;

    EXPECT_TRUE(chol.matrix().isApprox(K, 1e-10)) << c.name;
    const Eigen::MatrixXd b = Eigen::MatrixXd::Random(n, 3);
    // K has a negative or zero block beside the positive definite M, so it is indefinite and the
    // reference solve needs LU rather than a plain Cholesky.
    EXPECT_TRUE(chol.solve(b).isApprox(K.partialPivLu().solve(b), 1e-8)) << c.name;
    EXPECT_TRUE((K * chol.inverse()).isIdentity(1e-8)) << c.name;
    // Eliminating the joint rows of K leaves -(J M^-1 J^T + mu I); the Delassus matrix is that
    // complement with its sign turned.
    const Eigen::MatrixXd delassus = J * M.inverse() * J.transpose() + c.mu * Eigen::MatrixXd::Identity(m, m);
    EXPECT_TRUE(chol.getInverseOperationalSpaceInertiaMatrix().isApprox(delassus, 1e-8)) << c.name;
    // With no rows there is no largest eigenvalue to take, so the empty set skips this block.
    if (m > 0) {
      EXPECT_TRUE((chol.getOperationalSpaceInertiaMatrix() * delassus).isIdentity(1e-6)) << c.name;
      const Eigen::MatrixXd x = Eigen::MatrixXd::Random(m, 2);
      const auto expression = chol.getDelassusCholeskyExpression();
      EXPECT_TRUE((expression * x).isApprox(delassus * x, 1e-8)) << c.name;
      EXPECT_TRUE((delassus * expression.solve(x)).isApprox(x, 1e-6)) << c.name;
      const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eig(delassus);
      EXPECT_NEAR(expression.computeLargestEigenValue(true, 200, 1e-12), eig.eigenvalues().maxCoeff(),
                  1e-6 * eig.eigenvalues().maxCoeff())
          << c.name;
    }
    EXPECT_TRUE(chol.getInverseMassMatrix().isApprox(M.inverse(), 1e-8)) << c.name;

    // A new damping refactorises the constraint rows only.
    chol.updateDamping(0.5);
    // The new damping replaces the old one instead of adding to it: in the damped case the
    // expected diagonal term is 0.5, not 0.501.
    EXPECT_TRUE(chol.getInverseOperationalSpaceInertiaMatrix().isApprox(
        J * M.inverse() * J.transpose() + 0.5 * Eigen::MatrixXd::Identity(m, m), 1e-8))
        << c.name;
  }
}

TEST(ContactCholesky, RefusesWhatItWasNotAllocatedFor) {
  Model model;
  buildModels::humanoid(model);
  Data data(model);
  crbaWorldConvention(model, data, randomConfiguration(model));
  const RigidConstraintModelVector cms = buildConstraints(model, {kHumanoidConstraints[0], kHumanoidConstraints[1]});
  RigidConstraintDataVector cds;
  for (const auto& cm : cms) cds.push_back(cm.createData());
  ContactCholeskyDecomposition chol(model, cms);
  // Copied before the first refused call and compared near the end, to show that none of them
  // changed the decomposition.
  const ContactCholeskyDecomposition before = chol;
  RigidConstraintModelVector one(cms.begin(), cms.begin() + 1);
  EXPECT_THROW(chol.compute(model, data, one, cds, 0.0), std::invalid_argument);
  RigidConstraintModelVector changed = cms;
  // A point has three rows instead of six, so the set now needs 9 rows where 12 were allocated.
  changed[0].type = CONTACT_3D;  // fewer rows than allocated
  EXPECT_THROW(chol.compute(model, data, changed, cds, 0.0), std::invalid_argument);
  changed = cms;
  // An index that is no joint raises out_of_range, unlike the mismatches around it, which raise
  // invalid_argument.
  changed[1].joint1_id = 99;
  EXPECT_THROW(chol.compute(model, data, changed, cds, 0.0), std::out_of_range);
  changed = cms;
  changed[1].reference_frame = WORLD;
  EXPECT_THROW(chol.compute(model, data, changed, cds, 0.0), std::invalid_argument);
  // Same sizes on another joint: the factors keep the columns of the joints supporting the allocated ones.
  changed = cms;
  // Chooses a joint other than the one of the first constraint. The type stays 6-D and the total
  // stays at 12 rows, so a check of sizes alone would accept it.
  changed[1].joint1_id = cms[0].joint1_id == 1 ? 2 : 1;
  EXPECT_FALSE(chol.isAllocatedFor(model, changed));
  EXPECT_THROW(chol.compute(model, data, changed, cds, 0.0), std::invalid_argument);
  // A damping vector needs one entry per constraint row, 12 here.
  EXPECT_THROW(chol.compute(model, data, cms, cds, Eigen::VectorXd::Zero(3)), std::invalid_argument);
  // The same counts laid out for another tree (a chain of as many dofs) would give wrong factors.
  Model chain;
  // Joint k + 1 hangs from joint k, so every degree of freedom supports all later ones. The count
  // equals the humanoid's nv, but the zero pattern of the factors does not.
  for (int k = 0; k < model.nv; ++k)
    chain.addJoint(JointIndex(k), JointModel(JointModelRZ()), SE3::Identity(), "j" + std::to_string(k));
  ContactCholeskyDecomposition other(chain, cms);
  EXPECT_FALSE(other.isAllocatedFor(model, cms));
  EXPECT_TRUE(chol.isAllocatedFor(model, cms));
  EXPECT_THROW(other.compute(model, data, cms, cds, 0.0), std::invalid_argument);
  EXPECT_TRUE(chol == before);
  // Two identical undamped constraints make K singular: reported, not returned as factors.
  RigidConstraintModelVector twice = {cms[0], cms[0]};
  ContactCholeskyDecomposition chol2(model, twice);
  // The second six rows repeat the first, so J M^-1 J^T has rank 6 at most for its 12 rows and a
  // pivot vanishes.
  EXPECT_THROW(chol2.compute(model, data, twice, cds, 0.0), std::invalid_argument);
  // A small positive damping on the diagonal makes the same matrix definite, so the same object
  // can now be factorised.
  EXPECT_NO_THROW(chol2.compute(model, data, twice, cds, 1e-6));
}

TEST(DelassusOperators, DenseAndSparseAgreeWithTheMatrix) {
  std::srand(3);
  const Eigen::MatrixXd A = Eigen::MatrixXd::Random(8, 8);
  const Eigen::MatrixXd G = A * A.transpose() + 1e-3 * Eigen::MatrixXd::Identity(8, 8);
  // The dampings run from 0.1 to 0.8 and differ in each row, so one applied to the wrong row or
  // averaged would show.
  const Eigen::VectorXd mus = Eigen::VectorXd::LinSpaced(8, 0.1, 0.8);
  const Eigen::MatrixXd damped = G + Eigen::MatrixXd(mus.asDiagonal());
  const Eigen::MatrixXd x = Eigen::MatrixXd::Random(8, 2);
  DelassusOperatorDense dense(G);
  DelassusOperatorSparse sparse(G.sparseView());
  dense.updateDamping(mus);
  sparse.updateDamping(mus);
  EXPECT_TRUE((dense * x).isApprox(damped * x));
  EXPECT_TRUE((sparse * x).isApprox(damped * x));
  EXPECT_TRUE(dense.solve(x).isApprox(damped.llt().solve(x)));
  EXPECT_TRUE(sparse.solve(x).isApprox(damped.llt().solve(x)));
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eig(damped);
  EXPECT_NEAR(dense.computeLargestEigenValue(true, 500, 1e-14), eig.eigenvalues().maxCoeff(), 1e-6);
  // The lowest eigenvalue is held to a much wider bound than the largest.
  EXPECT_NEAR(dense.computeLowestEigenValue(true, true, 5000, 1e-14), eig.eigenvalues().minCoeff(), 1e-3);
  // A damping that breaks positive definiteness is refused and the operator keeps its factorisation.
  EXPECT_THROW(dense.updateDamping(Eigen::VectorXd::Constant(8, -100.0)), std::invalid_argument);
  // The entries of A lie in [-1, 1], so the trace of A A^T is at most 64 and no eigenvalue of G
  // exceeds about 64. A damping of -100 is therefore sure to break definiteness, whatever the
  // random draw.
  EXPECT_THROW(sparse.updateDamping(Eigen::VectorXd::Constant(8, -100.0)), std::invalid_argument);
  // The solves must still answer for the dampings in mus, as if the refused update had not been
  // made.
  EXPECT_TRUE(dense.solve(x).isApprox(damped.llt().solve(x)));
  EXPECT_TRUE(sparse.solve(x).isApprox(damped.llt().solve(x)));
  EXPECT_THROW(dense.updateDamping(Eigen::VectorXd::Zero(3)), std::invalid_argument);
  EXPECT_THROW(dense.solve(Eigen::MatrixXd::Zero(3, 1)), std::invalid_argument);
  EXPECT_THROW(DelassusOperatorDense(Eigen::MatrixXd::Zero(3, 2)), std::invalid_argument);

  // A semi-definite G is accepted; solves raise until a damping makes it definite.
  const Eigen::MatrixXd singular = Eigen::Vector2d(0.0, 2.0).asDiagonal();
  DelassusOperatorDense dense0(singular);
  DelassusOperatorSparse sparse0(singular.sparseView());
  const Eigen::Vector2d y(1.0, 3.0);
  EXPECT_THROW(dense0.solve(y), std::invalid_argument);
  EXPECT_THROW(sparse0.solve(y), std::invalid_argument);
  dense0.updateDamping(1.0);
  sparse0.updateDamping(1.0);
  // With damping 1 the diagonal (0, 2) becomes (1, 3), so y = (1, 3) gives x = (1, 1). Before
  // that, the zero in the first row left nothing to divide by.
  EXPECT_TRUE(dense0.solve(y).isApprox(Eigen::Vector2d(1.0, 1.0)));
  EXPECT_TRUE(sparse0.solve(y).isApprox(Eigen::Vector2d(1.0, 1.0)));
}

TEST(ConstraintDynamics, KeepsTheRelativeVelocityOfEveryConstraintConstant) {
  // Along q(t) = q + t v + t^2/2 ddq, v(t) = v + t ddq, the constraint velocities J(q(t)) v(t) keep their value
  // to first order: the drift of both bodies enters the right-hand side (central finite difference). A point
  // constraint holds the relative velocity of its points in the world, whatever the axes of its rows.
  std::srand(5);
  Model model;
  buildModels::humanoid(model);
  Data data(model);
  const ConstraintCase handToHand = {"hand to hand, frame, world axes", CONTACT_6D, "rarm_wrist2_joint",
                                     "larm_wrist2_joint", LOCAL_WORLD_ALIGNED};
  const ConstraintCase headToHand = {"head to right hand, frame", CONTACT_6D, "head2_joint", "rarm_wrist2_joint",
                                     LOCAL};
  // The sets have 18, 24 and 6 rows. The head to left hand tie is absent, since this part runs
  // without damping that could make up for dependent rows.
  const std::vector<std::vector<ConstraintCase>> sets = {
      {kHumanoidConstraints[0], kHumanoidConstraints[1], kHumanoidConstraints[3], kHumanoidConstraints[5]},
      {kHumanoidConstraints[0], kHumanoidConstraints[1], handToHand, headToHand},
      {headToHand}};
  const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv),
                        tau = Eigen::VectorXd::Random(model.nv);
  ProximalSettings settings;
  for (const std::vector<ConstraintCase>& set : sets) {
    const RigidConstraintModelVector cms = buildConstraints(model, set);
    RigidConstraintDataVector cds;
    Eigen::Index rows = 0;
    for (const auto& cm : cms) {
      cds.push_back(cm.createData());
      rows += cm.size();
    }
    // Kept as a copy, because the function below runs the kinematics again on the same data.
    const Eigen::VectorXd ddq = constraintDynamics(model, data, q, v, tau, cms, cds, settings);
    EXPECT_EQ(data.lambda_c.size(), rows);
    // Gives the stacked constraint velocities at time t along the motion. It writes to data and
    // cds through references, so their state afterwards belongs to the last t evaluated.
    auto velocities = [&](double t) {
      Eigen::VectorXd qt(model.nq);
      integrate(model, q, (t * v + 0.5 * t * t * ddq).eval(), qt);
      const Eigen::VectorXd vt = v + t * ddq;
      forwardKinematics(model, data, qt, vt);
      Eigen::VectorXd res(rows);
      Eigen::Index row = 0;
      for (std::size_t i = 0; i < cms.size(); ++i) {
        cms[i].updatePlacements(model, data, cds[i]);
        const Eigen::VectorXd rel = relativeVelocity(cms[i], data, cds[i]);
        // The rows of a local point constraint turn with body 1, so their components change even
        // when the world velocity is constant. Rotating them back to world axes leaves the
        // quantity that is meant to stay fixed.
        if (cms[i].type == CONTACT_3D && cms[i].reference_frame == LOCAL)
          res.segment(row, 3) = cds[i].oMc1.rotation() * rel;
        else
          res.segment(row, cms[i].size()) = rel;
        row += cms[i].size();
      }
      return res;
    };
    EXPECT_EQ(data.contact_chol.constraintDim(), rows);  // the factorisation is kept in data
    const double eps = 1e-5;
    // A central difference cancels the even terms in eps, so the error left is of order eps
    // squared.
    const Eigen::VectorXd derivative = (velocities(eps) - velocities(-eps)) / (2 * eps);
    // Takes the largest single row, so one drifting constraint cannot hide among many that hold.
    EXPECT_LT(derivative.lpNorm<Eigen::Infinity>(), 1e-5) << set.back().name << ": " << derivative.transpose();
  }

  // Undamped dependent rows are refused instead of giving a wrong motion: head to left elbow closes a loop of
  // six joints whose axes leave the Jacobian rank 5 in every configuration, and the hands tied by a frame
  // and by a point besides are constrained twice.
  const std::vector<std::vector<ConstraintCase>> dependent = {
      {kHumanoidConstraints[4]},
      {kHumanoidConstraints[0], kHumanoidConstraints[1], kHumanoidConstraints[3], kHumanoidConstraints[5],
       handToHand, headToHand}};
  for (const std::vector<ConstraintCase>& set : dependent) {
    const RigidConstraintModelVector cms = buildConstraints(model, set);
    RigidConstraintDataVector cds;
    for (const auto& cm : cms) cds.push_back(cm.createData());
    const Eigen::VectorXd lambda_before = data.lambda_c;
    // Caught by hand rather than with EXPECT_THROW, because the text matters: it must name the
    // linear dependence and not some other bad argument.
    try {
      constraintDynamics(model, data, q, v, tau, cms, cds, settings);
      ADD_FAILURE() << set.back().name << ": dependent undamped rows were accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("linearly dependent"), std::string::npos) << e.what();
    }
    // A refused call must leave the previous forces untouched, hence the exact comparison.
    EXPECT_EQ(data.lambda_c, lambda_before) << set.back().name;
    // Damped, the same rows are solved.
    ProximalSettings damped(1e-12, 1e-12, 1e-6, 200);
    // Reuses the same data and cds right after the refusal, so they must still be usable then.
    EXPECT_NO_THROW(constraintDynamics(model, data, q, v, tau, cms, cds, damped)) << set.back().name;
  }
}

TEST(ConstraintDynamics, PlacementErrorIsMeasuredFromTheDesiredPlacement) {
  // Frame 2 placed at desired_contact_placement in frame 1 leaves no placement error; any other placement
  // leaves one, and the Baumgarte term acts on it.
  std::srand(9);
  Model model;
  buildModels::humanoid(model);
  Data data(model);
  const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Zero(model.nv),
                        tau = Eigen::VectorXd::Zero(model.nv);
  for (const ConstraintCase& c : {kHumanoidConstraints[0], kHumanoidConstraints[1], kHumanoidConstraints[3],
                                  kHumanoidConstraints[5]}) {
    RigidConstraintModelVector cms = buildConstraints(model, {c});
    // The gain gets one entry per constraint row, 6 for a foot and 3 for a point.
    cms[0].corrector.Kp.setConstant(cms[0].size(), 10.0);
    RigidConstraintDataVector cds = {cms[0].createData()};
    ProximalSettings settings;
    constraintDynamics(model, data, q, v, tau, cms, cds, settings);
    // The random placements put the two frames apart, so the first call must report a clear error.
    // Without this check, an error that is always zero would pass the rest of the test.
    EXPECT_GT(cds[0].contact_placement_error.toVector().norm(), 1e-3) << c.name;
    // The first call left the current placement of frame 2 in frame 1 here. As q does not change,
    // making it the desired one should bring the error to zero.
    cms[0].desired_contact_placement = cds[0].c1Mc2;
    constraintDynamics(model, data, q, v, tau, cms, cds, settings);
    EXPECT_LT(cds[0].contact_placement_error.toVector().norm(), 1e-12) << c.name;
    // At zero velocity only the placement error drives the correction. The bound follows from the
    // gain: 10 times 1e-12 is 1e-11.
    EXPECT_LT(cds[0].contact_acceleration_desired.toVector().norm(), 1e-11) << c.name;
  }
}


TEST(ContactCholesky, InverseMassMatrixIntoAGivenMatrix) {
  // Two 6-D foot contacts, undamped and damped: the joint block of the factors gives M^{-1} whatever the damping.
  Model model;
  buildModels::humanoid(model);
  Data data(model), reference(model);
  const Eigen::VectorXd q = randomConfiguration(model);
  const RigidConstraintModelVector cms = buildConstraints(model, {kHumanoidConstraints[0], kHumanoidConstraints[1]});
  RigidConstraintDataVector cds;
  for (const auto& cm : cms) cds.push_back(cm.createData());
  crbaWorldConvention(model, data, q);
  const Eigen::MatrixXd M = data.M.selfadjointView<Eigen::Upper>();
  // Computed in a Data of its own, so the M and the kinematics that compute reads from data are
  // left alone.
  Eigen::MatrixXd Minv = computeMinverse(model, reference, q);
  // computeMinverse gives the upper triangle, so the lower one is mirrored from it before whole
  // matrices are compared.
  Minv.triangularView<Eigen::StrictlyLower>() = Minv.transpose();
  const Eigen::Index nv = model.nv;

  ContactCholeskyDecomposition chol(model, cms);
  // Allocated but not factorised: refused, the output untouched.
  Eigen::MatrixXd res = Eigen::MatrixXd::Constant(nv, nv, 7.0);
  EXPECT_THROW(getInverseMassMatrix(chol, res), std::invalid_argument);
  EXPECT_TRUE((res.array() == 7.0).all());
  // The member that returns the matrix must refuse an unfactorised decomposition as well.
  EXPECT_THROW(chol.getInverseMassMatrix(), std::invalid_argument);

  for (const double mu : {0.0, 1e-3}) {
    chol.compute(model, data, cms, cds, mu);
    getInverseMassMatrix(chol, res);
    EXPECT_TRUE(res.isApprox(Minv, 1e-9)) << mu;
    EXPECT_TRUE((res * M).isIdentity(1e-8)) << mu;
    Data::RowMatrixXs rowMajor(nv, nv);  // the layout of Data::Minv
    getInverseMassMatrix(chol, rowMajor);
    EXPECT_TRUE(rowMajor.isApprox(res, 1e-14)) << mu;
    Eigen::MatrixXd big = Eigen::MatrixXd::Zero(nv + 2, nv + 2);
    // Writes into the middle of a larger matrix, where neighbouring columns are nv + 2 entries
    // apart rather than nv. Code that took the output as contiguous would spill into the border,
    // which is checked for zeros below.
    getInverseMassMatrix(chol, big.block(1, 1, nv, nv));
    EXPECT_TRUE(big.block(1, 1, nv, nv).isApprox(res, 1e-14)) << mu;
    EXPECT_TRUE(big.row(0).isZero(0.0) && big.col(nv + 1).isZero(0.0)) << mu;
  }

  // Wrong shapes are refused before anything is written.
  const std::vector<std::pair<Eigen::Index, Eigen::Index>> shapes = {{nv - 1, nv}, {nv, nv + 1}, {0, 0}};
  for (const auto& shape : shapes) {
    // The output is not resized to fit, even when it is empty; a wrong shape raises and the fill
    // value of 3 must survive.
    Eigen::MatrixXd wrong = Eigen::MatrixXd::Constant(shape.first, shape.second, 3.0);
    EXPECT_THROW(getInverseMassMatrix(chol, wrong), std::invalid_argument);
    EXPECT_TRUE((wrong.array() == 3.0).all());
  }
  // A decomposition of M alone gives the same inverse.
  const RigidConstraintModelVector noModels;
  RigidConstraintDataVector noDatas;
  // Without constraints the factorised matrix is M itself, and the joint block is all there is.
  ContactCholeskyDecomposition alone(model);
  alone.compute(model, data, noModels, noDatas, 0.0);
  getInverseMassMatrix(alone, res);
  EXPECT_TRUE(res.isApprox(Minv, 1e-9));
}

}  // namespace algorithm_contact_cholesky_tests
