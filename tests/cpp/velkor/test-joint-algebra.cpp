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

template <typename A, typename B>
void expectNear(const A& a, const B& b, const std::string& what) {
  const MatrixXd x = a, y = b;
  ASSERT_EQ(x.rows(), y.rows()) << what;
  ASSERT_EQ(x.cols(), y.cols()) << what;
  EXPECT_LE((x - y).lpNorm<Eigen::Infinity>(), 1e-12) << what << "\nactual:\n" << x << "\nexpected:\n" << y;
}

// Motion-like compact types: the cross products, actions and sum against those of the plain motion.
template <typename MotionLike>
void checkMotion(const MotionLike& m, const std::string& name) {
  const Motion dense(m);
  const Motion w = Motion::Random();
  const Force f = Force::Random();
  const SE3 X = SE3::Random();
  expectNear(m.cross(w).toVector(), dense.cross(w).toVector(), name + " motion x motion");
  expectNear(m.cross(f).toVector(), dense.cross(f).toVector(), name + " motion x* force");
  expectNear(m.se3Action(X).toVector(), dense.se3Action(X).toVector(), name + " se3Action");
  expectNear(m.se3ActionInverse(X).toVector(), dense.se3ActionInverse(X).toVector(), name + " se3ActionInverse");
  expectNear((m + w).toVector(), (dense + w).toVector(), name + " sum");
  Motion sum = w;
  m.addTo(sum);
  expectNear(sum.toVector(), (dense + w).toVector(), name + " addTo");
  EXPECT_NEAR(m.dot(f), dense.dot(f), 1e-12) << name;
  expectNear(X.act(m).toVector(), X.act(dense).toVector(), name + " SE3 act");
}

template <typename Transform>
void checkPlacement(const Transform& M, const std::string& name) {
  const SE3 dense = internal::toPlainPlacement(M);
  const Motion w = Motion::Random();
  const Force f = Force::Random();
  const SE3 X = SE3::Random();
  expectNear(M.act(w).toVector(), dense.act(w).toVector(), name + " act motion");
  expectNear(M.actInv(w).toVector(), dense.actInv(w).toVector(), name + " actInv motion");
  expectNear(M.act(f).toVector(), dense.act(f).toVector(), name + " act force");
  expectNear(M.actInv(f).toVector(), dense.actInv(f).toVector(), name + " actInv force");
  expectNear((X * M).toHomogeneousMatrix(), (X * dense).toHomogeneousMatrix(), name + " composition");
}

template <typename Subspace>
void checkSubspace(const Subspace& S, const std::string& name) {
  const auto dense = S.matrix();
  const Eigen::Index nv = dense.cols();
  const SE3 X = SE3::Random();
  const Motion w = Motion::Random();
  const Force f = Force::Random();
  const Inertia Y = Inertia::Random();
  const Matrix6d A = Matrix6d::Random();
  const Eigen::Matrix<double, 6, 4> F = Eigen::Matrix<double, 6, 4>::Random();
  const VectorXd qdot = VectorXd::Random(nv);
  EXPECT_EQ(S.cols(), nv) << name;
  expectNear(S.se3Action(X), X.toActionMatrix() * dense, name + " se3Action");
  expectNear(S.se3ActionInverse(X), X.toActionMatrixInverse() * dense, name + " se3ActionInverse");
  expectNear(S.motionAction(w), w.toActionMatrix() * dense, name + " motionAction");
  expectNear(S.transpose() * f, dense.transpose() * f.toVector(), name + " S^T f");
  expectNear(S.transpose() * F, dense.transpose() * F, name + " S^T F");
  expectNear(Y * S, Y.matrix() * dense, name + " Y S");
  expectNear(A * S, A * dense, name + " A S");
  expectNear(Motion(S * qdot).toVector(), dense * qdot, name + " S qdot");
}

// The simple kinds at a random state, through the generic data.
JointData randomState(const JointModel& jmodel) {
  JointModel j = jmodel;
  j.setIndexes(1, 0, 0);
  JointData data = j.createData();
  VectorXd q = VectorXd::Random(j.nq() + 1);
  if (j.nq() == 7) q.segment<4>(3).normalize();
  if (j.shortname() == "JointModelSpherical") q.head<4>().normalize();
  const VectorXd v = VectorXd::Random(j.nv() + 1);
  j.calc(data, q, v);
  return data;
}

TEST(JointAlgebra, CompactTypesMatchTheirDenseValues) {
  std::srand(41);
  const Eigen::Vector3d axis = Eigen::Vector3d(0.2, 0.7, -0.3).normalized();
  JointModelComposite composite{JointModelRX()};
  composite.addJoint(JointModelFreeFlyer(), SE3::Random());
  JointModelHelicalUnaligned mimicked(axis, 0.3);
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
  const Eigen::Matrix<double, 6, Eigen::Dynamic> empty(6, 0);
  EXPECT_EQ(se3ActOnMotionSet(empty, X).cols(), 0);
  // a pure translation along z carries the angular unit x to a linear part along y
  Vector6d column;
  column << 0, 0, 0, 1, 0, 0;
  const SE3 up(Eigen::Matrix3d::Identity(), Eigen::Vector3d(0, 0, 1));
  Vector6d expected;
  expected << 0, 1, 0, 1, 0, 0;
  expectNear(se3ActOnMotionSet(column, up), expected, "translation");
}

}  // namespace joint_algebra_tests
