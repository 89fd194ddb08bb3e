// The spatial algebra of the compact joint types (placements, velocities, biases, motion subspaces) against
// the same operations on their dense values, for every kind after a calc at a random state.
#include <gtest/gtest.h>

#include <string>

#include "velkor/multibody/joint/joints.hpp"

namespace joint_algebra_tests {

using namespace velkor;
using Eigen::MatrixXd;
using Eigen::VectorXd;
typedef Eigen::Matrix<double, 6, 1> Vector6d;
typedef Eigen::Matrix<double, 6, 6> Matrix6d;

// Compared as dense matrices: one compiled body for every pair of expression types.
void expectNearDense(const MatrixXd& x, const MatrixXd& y, const std::string& what) {
  // A fatal assertion returns from this helper only, so the caller still runs its remaining
  // comparisons. The shapes must agree before x - y is formed, because Eigen requires equal
  // dimensions.
  ASSERT_EQ(x.rows(), y.rows()) << what;
  ASSERT_EQ(x.cols(), y.cols()) << what;
  // The norm is the largest absolute entry, so the bound applies to single coefficients and does
  // not grow with the matrix size.
  EXPECT_LE((x - y).lpNorm<Eigen::Infinity>(), 1e-12) << what << "\nactual:\n" << x << "\nexpected:\n" << y;
}

template <typename A, typename B>
void expectNear(const A& a, const B& b, const std::string& what) {
  expectNearDense(MatrixXd(a), MatrixXd(b), what);
}

// Each check below is split in two: a template that only applies the compact type's own operations to random
// operands and keeps the results, and a plain function that draws the operands, computes the same operations
// on the dense value and compares. Only the compact operations are compiled once per kind.

// Motion-like compact types: the cross products, actions and sum against those of the plain motion.
struct MotionOperands {
  // The initialisers run in declaration order, so default-constructing this struct draws w, then
  // f, then X from the shared random sequence. Reordering the members changes the operands of the
  // checks that follow.
  Motion w = Motion::Random();
  Force f = Force::Random();
  SE3 X = SE3::Random();
};

struct MotionResults {
  // Eigen leaves these vectors uninitialised, so checkMotion has to assign each one before
  // compareMotion reads it.
  Vector6d crossMotion, crossForce, act, actInverse, sum, addTo, placementAct;
  double dot = 0;
};

// The expected values come from the plain Motion, while out holds what the compact type produced
// for the same operands. Both the operator and addTo are held against one dense sum, since they
// are two routes to the same value.
void compareMotion(const Motion& dense, const MotionOperands& in, const MotionResults& out,
                   const std::string& name) {
  expectNearDense(out.crossMotion, dense.cross(in.w).toVector(), name + " motion x motion");
  // The overload is picked by the operand: a Motion gives the motion cross product, a Force gives
  // its dual.
  expectNearDense(out.crossForce, dense.cross(in.f).toVector(), name + " motion x* force");
  expectNearDense(out.act, dense.se3Action(in.X).toVector(), name + " se3Action");
  expectNearDense(out.actInverse, dense.se3ActionInverse(in.X).toVector(), name + " se3ActionInverse");
  expectNearDense(out.sum, (dense + in.w).toVector(), name + " sum");
  expectNearDense(out.addTo, (dense + in.w).toVector(), name + " addTo");
  EXPECT_NEAR(out.dot, dense.dot(in.f), 1e-12) << name;
  expectNearDense(out.placementAct, in.X.act(dense).toVector(), name + " SE3 act");
}

template <typename MotionLike>
void checkMotion(const MotionLike& m, const std::string& name) {
  // The conversion to a plain Motion is the reference for the whole check, so the test shows that
  // the operations agree with this conversion, not that the conversion itself is right.
  const Motion dense(m);
  const MotionOperands in;
  MotionResults out;
  out.crossMotion = m.cross(in.w).toVector();
  out.crossForce = m.cross(in.f).toVector();
  out.act = m.se3Action(in.X).toVector();
  out.actInverse = m.se3ActionInverse(in.X).toVector();
  out.sum = (m + in.w).toVector();
  // addTo accumulates into its argument, so it needs a writable copy of in.w; the operands are
  // const and compareMotion reads them again.
  Motion sum = in.w;
  m.addTo(sum);
  out.addTo = sum.toVector();
  out.dot = m.dot(in.f);
  // The same kind of action as se3Action, but entered through SE3::act with the compact motion as
  // argument.
  out.placementAct = in.X.act(m).toVector();
  compareMotion(dense, in, out, name);
}

struct PlacementResults {
  Vector6d actMotion, actInvMotion, actForce, actInvForce;
  Eigen::Matrix4d composition;
};

void comparePlacement(const SE3& dense, const MotionOperands& in, const PlacementResults& out,
                      const std::string& name) {
  expectNearDense(out.actMotion, dense.act(in.w).toVector(), name + " act motion");
  expectNearDense(out.actInvMotion, dense.actInv(in.w).toVector(), name + " actInv motion");
  expectNearDense(out.actForce, dense.act(in.f).toVector(), name + " act force");
  expectNearDense(out.actInvForce, dense.actInv(in.f).toVector(), name + " actInv force");
  // The compact placement stands on the right of the product, as a joint placement does when it is
  // chained after a fixed one.
  expectNearDense(out.composition, (in.X * dense).toHomogeneousMatrix(), name + " composition");
}

template <typename Transform>
void checkPlacement(const Transform& M, const std::string& name) {
  // M is expanded to a plain SE3 once, and the results of the compact operations below are
  // compared with those of this expansion.
  const SE3 dense = internal::toPlainPlacement(M);
  const MotionOperands in;
  PlacementResults out;
  out.actMotion = M.act(in.w).toVector();
  out.actInvMotion = M.actInv(in.w).toVector();
  out.actForce = M.act(in.f).toVector();
  out.actInvForce = M.actInv(in.f).toVector();
  out.composition = (in.X * M).toHomogeneousMatrix();
  comparePlacement(dense, in, out, name);
}

struct SubspaceOperands {
  // Members are initialised in declaration order, so qdot, declared last, is drawn after the
  // fixed-size operands. Its length nv therefore cannot shift the values of X, w, f, Y, A and F
  // within one draw.
  explicit SubspaceOperands(Eigen::Index nv) : qdot(VectorXd::Random(nv)) {}
  SE3 X = SE3::Random();
  Motion w = Motion::Random();
  Force f = Force::Random();
  Inertia Y = Inertia::Random();
  Matrix6d A = Matrix6d::Random();
  // Four force columns, so that the transposed subspace is applied to a set of forces and not only
  // to a single one.
  Eigen::Matrix<double, 6, 4> F = Eigen::Matrix<double, 6, 4>::Random();
  VectorXd qdot;
};

struct SubspaceResults {
  Eigen::Index cols = 0;
  // Sized at run time, because the number of columns follows the kind: one for a revolute joint,
  // six for the free flyer.
  MatrixXd act, actInverse, motionAction, transposeForce, transposeForces, inertiaProduct, leftProduct;
  Vector6d velocity;
};

// Each compact product is restated as an ordinary matrix product on the 6 x nv subspace. The
// actions become left multiplications by the 6 x 6 action matrices of X and w, and the transposed
// products become nv rows.
void compareSubspace(const MatrixXd& dense, const SubspaceOperands& in, const SubspaceResults& out,
                     const std::string& name) {
  EXPECT_EQ(out.cols, dense.cols()) << name;
  expectNearDense(out.act, in.X.toActionMatrix() * dense, name + " se3Action");
  expectNearDense(out.actInverse, in.X.toActionMatrixInverse() * dense, name + " se3ActionInverse");
  expectNearDense(out.motionAction, in.w.toActionMatrix() * dense, name + " motionAction");
  expectNearDense(out.transposeForce, dense.transpose() * in.f.toVector(), name + " S^T f");
  expectNearDense(out.transposeForces, dense.transpose() * in.F, name + " S^T F");
  expectNearDense(out.inertiaProduct, in.Y.matrix() * dense, name + " Y S");
  expectNearDense(out.leftProduct, in.A * dense, name + " A S");
  expectNearDense(out.velocity, dense * in.qdot, name + " S qdot");
}

template <typename Subspace>
void checkSubspace(const Subspace& S, const std::string& name) {
  const MatrixXd dense = S.matrix();
  // the operands are drawn in one place, in the same order for every kind
  const SubspaceOperands in(dense.cols());
  SubspaceResults out;
  out.cols = S.cols();
  out.act = S.se3Action(in.X);
  out.actInverse = S.se3ActionInverse(in.X);
  out.motionAction = S.motionAction(in.w);
  out.transposeForce = S.transpose() * in.f;
  out.transposeForces = S.transpose() * in.F;
  out.inertiaProduct = in.Y * S;
  out.leftProduct = in.A * S;
  // The product with qdot is converted to a plain Motion first, so one toVector() call serves
  // whatever motion type the subspace returns.
  out.velocity = Motion(S * in.qdot).toVector();
  compareSubspace(dense, in, out, name);
}

// The simple kinds at a random state, through the generic data.
JointData randomState(const JointModel& jmodel) {
  // setIndexes modifies the joint, so it works on a copy and the caller's table entry stays
  // unplaced.
  JointModel j = jmodel;
  j.setIndexes(1, 0, 0);
  JointData data = j.createData();
  // The extra coefficient matters for the mimic: its own nq is 0, yet it reads q[0] of the helical
  // joint it follows. For the other kinds it is a spare entry at the end.
  VectorXd q = VectorXd::Random(j.nq() + 1);
  // The free flyer stores three translation coordinates first, so its quaternion fills entries 3
  // to 6; that of the spherical joint starts at 0.
  if (j.nq() == 7) q.segment<4>(3).normalize();
  if (j.shortname() == "JointModelSpherical") q.head<4>().normalize();
  const VectorXd v = VectorXd::Random(j.nv() + 1);
  j.calc(data, q, v);
  return data;
}

TEST(JointAlgebra, CompactTypesMatchTheirDenseValues) {
  // Eigen's Random draws from std::rand, so a fixed seed repeats the same operands on each run
  // with the same C library.
  std::srand(41);
  const Eigen::Vector3d axis = Eigen::Vector3d(0.2, 0.7, -0.3).normalized();
  // The braces are needed: with parentheses around JointModelRX() this line would declare a
  // function.
  JointModelComposite composite{JointModelRX()};
  composite.addJoint(JointModelFreeFlyer(), SE3::Random());
  JointModelHelicalUnaligned mimicked(axis, 0.3);
  // The mimicked joint needs a lower index than the mimic, which randomState places at 1, and its
  // coordinates must start at 0 to lie inside the short q and v.
  mimicked.setIndexes(0, 0, 0);
  const JointModel kinds[] = {JointModelRX(),
                              JointModelRY(),
                              JointModelRZ(),
                              JointModelFreeFlyer(),
                              JointModelPlanar(),
                              JointModelRevoluteUnaligned(axis),
                              JointModelSpherical(),
                              JointModelSphericalZYX(),
                              JointModelPX(),
                              JointModelPY(),
                              JointModelPZ(),
                              JointModelPrismaticUnaligned(axis),
                              JointModelTranslation(),
                              JointModelRUBX(),
                              JointModelRUBY(),
                              JointModelRUBZ(),
                              JointModelRevoluteUnboundedUnaligned(axis),
                              JointModelHX(0.4),
                              JointModelHY(-0.2),
                              JointModelHZ(1.5),
                              JointModelHelicalUnaligned(axis, 0.3),
                              JointModelUniversal(axis, Eigen::Vector3d::UnitZ()),
                              composite,
                              JointModelMimic(mimicked, -2.0, 0.1)};
  for (const JointModel& kind : kinds) {
    const JointData data = randomState(kind);
    const std::string name = kind.shortname();
    // The visitor recovers the concrete data type, so the checks are instantiated on the compact
    // members themselves. if constexpr keeps the excluded checks from being compiled: the mimic is
    // checked through S alone, and the composite and free flyer through S and M.
    boost::apply_visitor(
        [&](const auto& jd) {
          typedef std::decay_t<decltype(jd)> JD;
          if constexpr (std::is_same<JD, JointDataMimic>::value) {
            checkSubspace(jd.S, name);
          } else {
            checkSubspace(jd.S, name);
            checkPlacement(jd.M, name);
            if constexpr (!std::is_same<JD, JointDataComposite>::value &&
                          !std::is_same<JD, JointDataFreeFlyer>::value) {
              checkMotion(jd.v, name + " v");
              checkMotion(jd.c, name + " c");
            }
          }
        },
        data.toVariant());
  }
}

TEST(JointAlgebra, ActionsOnMotionSets) {
  std::srand(42);
  const SE3 X = SE3::Random();
  const Eigen::Matrix<double, 6, 5> set = Eigen::Matrix<double, 6, 5>::Random();
  expectNear(se3ActOnMotionSet(set, X), X.toActionMatrix() * set, "act");
  expectNear(se3ActInvOnMotionSet(set, X), X.toActionMatrixInverse() * set, "actInv");
  // A set without columns must give a result without columns.
  const Eigen::Matrix<double, 6, Eigen::Dynamic> empty(6, 0);
  EXPECT_EQ(se3ActOnMotionSet(empty, X).cols(), 0);
  // a pure translation along z carries the angular unit x to a linear part along y
  Vector6d column;
  // The linear part comes first and the angular part last, so this is a unit rotation about x.
  column << 0, 0, 0, 1, 0, 0;
  const SE3 up(Eigen::Matrix3d::Identity(), Eigen::Vector3d(0, 0, 1));
  Vector6d expected;
  // The new linear part is p x w = (0, 0, 1) x (1, 0, 0) = (0, 1, 0), and the angular part is
  // unchanged.
  expected << 0, 1, 0, 1, 0, 0;
  expectNear(se3ActOnMotionSet(column, up), expected, "translation");
}

}  // namespace joint_algebra_tests
