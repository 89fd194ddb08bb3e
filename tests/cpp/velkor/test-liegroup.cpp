// The configuration groups one by one: closed-form cases of integrate, difference and their Jacobians, the
// branch switches of the small-angle series, the assignment modes, sampling and normalisation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "velkor/multibody/liegroup/liegroup.hpp"

namespace velkor {
namespace liegroup_tests {

using Eigen::Matrix3d;
using Eigen::MatrixXd;
using Eigen::Vector2d;
using Eigen::Vector3d;
using Eigen::Vector4d;
using Eigen::VectorXd;
typedef Eigen::Matrix<double, 6, 1> Vector6d;
typedef Eigen::Matrix<double, 7, 1> Vector7d;
typedef Eigen::Matrix<double, 6, 6> Matrix6d;

typedef VectorSpaceOperationTpl<Eigen::Dynamic, double> Rn;
typedef VectorSpaceOperationTpl<3, double> R3;
typedef SpecialOrthogonalOperationTpl<2, double> SO2;
typedef SpecialOrthogonalOperationTpl<3, double> SO3;
typedef SpecialEuclideanOperationTpl<2, double> SE2;
typedef SpecialEuclideanOperationTpl<3, double> SE3g;

const double kPi = 3.141592653589793;

/// A random valid configuration of a group (the group's own sampler, rescaled translations).
template <typename G>
typename G::ConfigVector randomOf(const G& g) {
  typename G::ConfigVector q(g.nq());
  g.random(q);
  return q;
}

/// Central finite differences of both Jacobians of integrate and difference, for one group.
template <typename G>
void checkJacobians(const G& g) {
  typedef typename G::TangentVector T;
  const int nv = g.nv();
  const double h = 1e-6;
  const auto q = randomOf(g);
  T v = T::Random(nv);
  // Outputs zeroed: they are passed as const references (the Eigen output idiom), which GCC takes for reads.
  typedef typename G::ConfigVector C;
  C qv = C::Zero(g.nq()), a = C::Zero(g.nq()), b = C::Zero(g.nq()), tmp = C::Zero(g.nq());
  g.integrate(q, v, qv);
  MatrixXd J0(nv, nv), J1(nv, nv), N0(nv, nv), N1(nv, nv);
  g.dIntegrate(q, v, J0, ARG0);
  g.dIntegrate(q, v, J1, ARG1);
  for (int k = 0; k < nv; ++k) {
    const T e = h * T::Unit(nv, k);
    T dp(nv), dm(nv);
    g.integrate(q, e, tmp);
    g.integrate(tmp, v, a);
    g.integrate(q, T(-e), tmp);
    g.integrate(tmp, v, b);
    g.difference(qv, a, dp);
    g.difference(qv, b, dm);
    N0.col(k) = (dp - dm) / (2 * h);
    g.integrate(q, T(v + e), a);
    g.integrate(q, T(v - e), b);
    g.difference(qv, a, dp);
    g.difference(qv, b, dm);
    N1.col(k) = (dp - dm) / (2 * h);
  }
  EXPECT_TRUE(J0.isApprox(N0, 1e-6)) << g.name() << "\n" << J0 << "\n\n" << N0;
  EXPECT_TRUE(J1.isApprox(N1, 1e-6)) << g.name() << "\n" << J1 << "\n\n" << N1;

  // The difference: perturb either configuration on the right.
  C q1 = C::Zero(g.nq());
  g.integrate(q, T(0.7 * T::Random(nv)), q1);
  g.dDifference(q, q1, J0, ARG0);
  g.dDifference(q, q1, J1, ARG1);
  for (int k = 0; k < nv; ++k) {
    const T e = h * T::Unit(nv, k);
    T dp(nv), dm(nv);
    g.integrate(q, e, a);
    g.integrate(q, T(-e), b);
    g.difference(a, q1, dp);
    g.difference(b, q1, dm);
    N0.col(k) = (dp - dm) / (2 * h);
    g.integrate(q1, e, a);
    g.integrate(q1, T(-e), b);
    g.difference(q, a, dp);
    g.difference(q, b, dm);
    N1.col(k) = (dp - dm) / (2 * h);
  }
  EXPECT_TRUE(J0.isApprox(N0, 1e-6)) << g.name() << "\n" << J0 << "\n\n" << N0;
  EXPECT_TRUE(J1.isApprox(N1, 1e-6)) << g.name() << "\n" << J1 << "\n\n" << N1;
}

TEST(LieGroup, JacobiansMatchFiniteDifferencesForEveryGroup) {
  std::srand(5);
  for (int trial = 0; trial < 5; ++trial) {
    checkJacobians(Rn(4));
    checkJacobians(R3());
    checkJacobians(SO2());
    checkJacobians(SO3());
    checkJacobians(SE2());
    checkJacobians(SE3g());
  }
}

TEST(LieGroup, NamesSizesAndNeutralElements) {
  EXPECT_EQ(Rn(5).name(), "R^5");
  EXPECT_EQ(R3().name(), "R^3");
  EXPECT_EQ(SO2().name(), "SO(2)");
  EXPECT_EQ(SO3().name(), "SO(3)");
  EXPECT_EQ(SE2().name(), "SE(2)");
  EXPECT_EQ(SE3g().name(), "SE(3)");
  EXPECT_EQ(SE3g().nq(), 7);
  EXPECT_EQ(SE3g().nv(), 6);
  EXPECT_EQ(SE2().nq(), 4);
  EXPECT_EQ(SO2().nv(), 1);
  EXPECT_THROW(Rn(-1), std::invalid_argument);
  Vector7d n;
  SE3g().neutral(n);
  EXPECT_EQ(n, (Vector7d() << 0, 0, 0, 0, 0, 0, 1).finished());
  Vector4d n4;
  SE2().neutral(n4);
  EXPECT_EQ(n4, Vector4d(0, 0, 1, 0));
  SO3().neutral(n4);
  EXPECT_EQ(n4, Vector4d(0, 0, 0, 1));
}

TEST(LieGroup, IntegrateClosedFormCases) {
  // A quarter turn of SE(2) while moving along x: the arc ends at (2/pi, 2/pi) facing y.
  Vector4d r = Vector4d::Zero();
  SE2().integrate(Vector4d(0, 0, 1, 0), Vector3d(1, 0, kPi / 2), r);
  EXPECT_TRUE(r.isApprox(Vector4d(2 / kPi, 2 / kPi, 0, 1), 1e-15));
  // No turn: the increment as it is. The smallest turns keep b v1 (b = w / 2): at 1e-15, 1e-16, two units in the
  // last place of 0.3.
  SE2().integrate(Vector4d(0, 0, 1, 0), Vector3d(0.3, -0.2, 0), r);
  EXPECT_EQ(r[0], 0.3);
  EXPECT_EQ(r[1], -0.2);
  SE2().integrate(Vector4d(0, 0, 1, 0), Vector3d(0.3, -0.2, 1e-15), r);
  EXPECT_NE(r[0], 0.3);
  EXPECT_NEAR(r[0], 0.3 + 1e-16, 1e-17);
  EXPECT_NEAR(r[1], -0.2 + 1.5e-16, 1e-17);
  // SO(3) keeps the product as it is; SE(3) keeps it in the hemisphere of q.
  SO3().integrate(Vector4d(0, 0, 0, 1), Vector3d(0, 0, 4), r);
  EXPECT_TRUE(r.isApprox(Vector4d(0, 0, std::sin(2.0), std::cos(2.0)), 1e-14));
  Vector7d s = Vector7d::Zero();
  SE3g().integrate((Vector7d() << 0, 0, 0, 0, 0, 0, 1).finished(), (Vector6d() << 0, 0, 0, 0, 0, 4).finished(), s);
  EXPECT_TRUE(s.isApprox((Vector7d() << 0, 0, 0, 0, 0, -std::sin(2.0), -std::cos(2.0)).finished(), 1e-14));
  // A scaled quaternion comes out closer to unit length, not exactly; SE(2) pairs are not renormalised.
  SO3().integrate(Vector4d(0, 0, 0, 1.01), Vector3d::Zero(), r);
  EXPECT_LT(std::abs(r.norm() - 1), 0.01);
  EXPECT_GT(std::abs(r.norm() - 1), 0.0);
  SE2().integrate(Vector4d(0, 0, 1.01, 0), Vector3d::Zero(), r);
  EXPECT_EQ(r[2], 1.01);
}

TEST(LieGroup, DifferenceClosedFormCases) {
  Eigen::Matrix<double, 1, 1> d1 = Eigen::Matrix<double, 1, 1>::Zero();
  SO2().difference(Vector2d(1, 0), Vector2d(-1, 0), d1);
  EXPECT_EQ(d1[0], kPi);  // a half turn is +pi, never -pi
  SO2().difference(Vector2d(1, 0), Vector2d(std::cos(0.3), std::sin(0.3)), d1);
  EXPECT_NEAR(d1[0], 0.3, 1e-15);
  Vector3d d3 = Vector3d::Zero();
  SO3().difference(Vector4d(0, 0, 0, 1), Vector4d(0, 0, 0, -1), d3);
  EXPECT_EQ(d3, Vector3d::Zero());  // q and -q are the same rotation
  SO3().difference(Vector4d(0, 0, 0, 1), Vector4d(1, 0, 0, 0), d3);
  EXPECT_NEAR(d3.norm(), kPi, 1e-14);
  // A pure translation of SE(3) is the translation seen from q0.
  Vector6d d6 = Vector6d::Zero();
  const Eigen::Quaterniond quat(Eigen::AngleAxisd(0.4, Vector3d(1, 2, 3).normalized()));
  Vector7d q0, q1;
  q0 << 1, 2, 3, quat.coeffs();
  q1 << 2, 2, 5, quat.coeffs();
  SE3g().difference(q0, q1, d6);
  EXPECT_TRUE(d6.head<3>().isApprox(quat.toRotationMatrix().transpose() * Vector3d(1, 0, 2), 1e-14));
  EXPECT_TRUE(d6.tail<3>().isZero(1e-15));
  // R^n: the plain difference, and the first-argument Jacobian has -0.0 off the diagonal.
  MatrixXd J(3, 3);
  Rn(3).dDifference(Vector3d(1, 2, 3), Vector3d(0, 0, 0), J, ARG0);
  EXPECT_EQ(J, -Matrix3d::Identity());
  EXPECT_TRUE(std::signbit(J(0, 1)));
}

TEST(LieGroup, SmallAngleBranchesAreContinuous) {
  // Just below and above the switches of the series, the results agree to the accuracy of the closed forms.
  for (const double t : {0.9999e-4, 1.0001e-4, 1.2207e-4, 1.2208e-4, 6.05e-6, 6.06e-6}) {
    Vector3d d;
    SE2().difference(Vector4d(0, 0, 1, 0), Vector4d(0.5, -0.2, std::cos(t), std::sin(t)), d);
    Vector4d back;
    SE2().integrate(Vector4d(0, 0, 1, 0), d, back);
    EXPECT_TRUE(back.isApprox(Vector4d(0.5, -0.2, std::cos(t), std::sin(t)), 1e-8)) << t;
    Vector3d w(t, -0.5 * t, 0.3 * t);
    Vector4d q;
    SO3().integrate(Vector4d(0, 0, 0, 1), w, q);
    SO3().difference(Vector4d(0, 0, 0, 1), q, d);
    EXPECT_TRUE(d.isApprox(w, 1e-10)) << t;
  }
}

TEST(LieGroup, IntegrateJacobiansClosedFormCases) {
  // A pure translation of SE(3): the action of the inverse increment and half the translation's skew.
  const Vector6d v = (Vector6d() << 1, 0, 0, 0, 0, 0).finished();
  Matrix6d J0, J1;
  SE3g().dIntegrate(Vector7d::Zero(), v, J0, ARG0);
  SE3g().dIntegrate(Vector7d::Zero(), v, J1, ARG1);
  Matrix6d E0 = Matrix6d::Identity(), E1 = Matrix6d::Identity();
  E0(1, 5) = 1;
  E0(2, 4) = -1;
  E1(1, 5) = 0.5;
  E1(2, 4) = -0.5;
  EXPECT_TRUE(J0.isApprox(E0, 1e-15));
  EXPECT_TRUE(J1.isApprox(E1, 1e-15));
  // Under ADD the zero lower-left block of the destination is not touched.
  Matrix6d acc = Matrix6d::Constant(2);
  SE3g().dIntegrate(Vector7d::Zero(), v, acc, ARG1, ADD);
  EXPECT_TRUE((acc.bottomLeftCorner<3, 3>().array() == 2).all());
  EXPECT_TRUE(acc.isApprox(Matrix6d::Constant(2) + E1, 1e-15));
  // SO(3) with respect to q: the rotation by -v.
  Matrix3d R;
  SO3().dIntegrate(Vector4d(0, 0, 0, 1), Vector3d(0, 0, kPi / 2), R, ARG0);
  EXPECT_TRUE(R.isApprox((Matrix3d() << 0, 1, 0, -1, 0, 0, 0, 0, 1).finished(), 1e-15));
  // SE(2) with respect to q along x.
  Matrix3d M;
  SE2().dIntegrate(Vector4d(0, 0, 1, 0), Vector3d(1, 0, 0), M, ARG0);
  EXPECT_TRUE(M.isApprox((Matrix3d() << 1, 0, 0, 0, 1, 1, 0, 0, 1).finished(), 1e-15));
  // An unknown mode (3: none of the modes, but a value the enumeration can hold) or position writes nothing.
  Matrix3d untouched = Matrix3d::Constant(4);
  SO3().dIntegrate(Vector4d(0, 0, 0, 1), Vector3d(1, 2, 3), untouched, ARG0, static_cast<AssignmentOperatorType>(3));
  SO3().dIntegrate(Vector4d(0, 0, 0, 1), Vector3d(1, 2, 3), untouched, ARG2);
  EXPECT_TRUE((untouched.array() == 4).all());
}

TEST(LieGroup, SamplingAndBounds) {
  std::srand(7);
  Vector7d q;
  const Vector7d lower = Vector7d::Constant(-std::numeric_limits<double>::infinity());
  const Vector7d upper = Vector7d::Constant(std::numeric_limits<double>::infinity());
  Vector4d r;
  // Rotations are never bounded.
  SO3().randomConfiguration(lower.head<4>(), upper.head<4>(), r);
  EXPECT_NEAR(r.norm(), 1, 1e-15);
  // An infinite bound of a free coordinate is reported with its rank in the group's block.
  try {
    SE2().randomConfiguration(Vector4d(-1, -std::numeric_limits<double>::infinity(), 0, 0), Vector4d(1, 1, 0, 0), r);
    ADD_FAILURE() << "no exception";
  } catch (const std::range_error& e) {
    EXPECT_EQ(std::string(e.what()), "non bounded limit. Cannot uniformly sample joint at rank 1");
  }
  // Equal bounds give the bound; bounds as wide as the doubles still give finite values.
  SE3g().randomConfiguration((Vector7d() << 0.5, 0.5, 0.5, 0, 0, 0, 0).finished(),
                             (Vector7d() << 0.5, 0.5, 0.5, 0, 0, 0, 0).finished(), q);
  EXPECT_EQ(q.head<3>(), Vector3d::Constant(0.5));
  EXPECT_NEAR(q.tail<4>().norm(), 1, 1e-15);
  const double big = std::numeric_limits<double>::max();
  for (int trial = 0; trial < 50; ++trial) {
    Rn(2).randomConfiguration(Vector2d(-big, -big), Vector2d(big, big), r.head<2>());
    EXPECT_TRUE(r.head<2>().allFinite());
    Rn(3).random(r.head<3>());
    EXPECT_LE(r.head<3>().cwiseAbs().maxCoeff(), 1.0);
  }
}

TEST(LieGroup, NormalizeTouchesOnlyRotations) {
  Vector7d q;
  q << 4, 5, 6, 0, 0, 3, 4;
  SE3g().normalize(q);
  EXPECT_EQ(q, (Vector7d() << 4, 5, 6, 0, 0, 0.6, 0.8).finished());
  EXPECT_TRUE(SE3g().isNormalized(q));
  Vector4d zero = Vector4d::Zero();
  SO3().normalize(zero);
  EXPECT_EQ(zero, Vector4d::Zero());
  EXPECT_FALSE(SO3().isNormalized(zero));
  Vector4d p(7, 8, 0, 2);
  SE2().normalize(p);
  EXPECT_EQ(p, Vector4d(7, 8, 0, 1));
}

}  // namespace liegroup_tests
}  // namespace velkor
