// Exponential and logarithm maps of SO(3) and SE(3): round trips over a table of angles from 0 to pi, the
// Jacobians against central finite differences, and dense matrix exponentials.
#include <gtest/gtest.h>

#include <unsupported/Eigen/MatrixFunctions>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "velkor/spatial/spatial.hpp"

using namespace velkor;
typedef Eigen::Matrix<double, 6, 1> Vector6;
typedef Eigen::Matrix<double, 7, 1> Vector7;
typedef Eigen::Matrix<double, 6, 6> Matrix6;

namespace spatial_explog_tests {

// The nearest double lies slightly below the real pi, so a rotation built from it stops just short
// of a half turn.
const double pi = 3.141592653589793;
const double eps = std::numeric_limits<double>::epsilon();

Eigen::Matrix3d skewRef(const Eigen::Vector3d& v) {
  Eigen::Matrix3d S;
  S << 0, -v.z(), v.y(), v.z(), 0, -v.x(), -v.y(), v.x(), 0;
  return S;
}

::testing::AssertionResult near(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b, double tol = 1e-12) {
  const double err = (a - b).cwiseAbs().maxCoeff();
  if (err <= tol * std::max(1.0, b.cwiseAbs().maxCoeff())) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "max error " << err << "\n got\n" << a << "\n expected\n" << b;
}

// Angles where the kernels change branch or lose digits: 0, tiny, both sides of the two thresholds, moderate,
// and close to pi.
std::vector<double> angleTable() {
  // t4 is about 1.2e-4 and t3 about 6.1e-6. Half, once and twice each value put samples below, on
  // and above the branch. The square of 1e-300 underflows to zero, which exposes a division by the
  // squared angle.
  const double t4 = epsilonFourthRoot<double>(), t3 = epsilonCubeRoot<double>();
  return {0.0,     1e-300, 1e-12,    1e-8,    t3 / 2, t3,   2 * t3, t4 / 2, t4,           2 * t4,
          1e-3,    0.01,   0.1,      0.49,    0.51,   1.0,  2.0,    3.0,    pi - 1e-3,    pi - 1e-6,
          pi - 1e-9, pi};
}

// w is the rotation vector: its direction is the axis and its length is the angle.
struct Sample {
  double angle;
  Eigen::Vector3d w;
};
// Each angle about a few random axes, among them a coordinate axis.
std::vector<Sample> rotationTable() {
  // The fixed seed makes the table identical in all tests. It also restarts std::rand, so random
  // vectors drawn inside a loop over this table continue from here, not from a seed set earlier in
  // the test.
  std::srand(101);
  std::vector<Sample> table;
  for (const double a : angleTable()) {
    // Four samples per angle, one about z and three about random axes; for the angle 0 all four
    // are the zero vector.
    table.push_back({a, a * Eigen::Vector3d::UnitZ()});
    for (int k = 0; k < 3; ++k) table.push_back({a, a * Eigen::Vector3d::Random().normalized()});
  }
  return table;
}

TEST(SpatialExpLog, ThresholdsAreRootsOfTheEpsilon) {
  // The double epsilon is 2^-52, so its fourth root is exactly 2^-13 = 0.0001220703125. The cube
  // root is no power of two and is compared with the rounded result of pow.
  EXPECT_EQ(epsilonFourthRoot<double>(), std::sqrt(std::sqrt(eps)));
  EXPECT_EQ(epsilonFourthRoot<double>(), 0.0001220703125);
  EXPECT_EQ(epsilonCubeRoot<double>(), std::pow(eps, 1.0 / 3.0));
  EXPECT_EQ(epsilonCubeRoot<double>(), 6.055454452393343e-6);
  // The threshold depends on the scalar type: long double must get a root of its own epsilon, not
  // the double value.
  EXPECT_EQ(epsilonCubeRoot<long double>(), std::pow(std::numeric_limits<long double>::epsilon(), 1.0L / 3.0L));
}

TEST(SpatialExpLog, Exp3MatchesTheMatrixExponential) {
  EXPECT_EQ(exp3(Eigen::Vector3d::Zero()), Eigen::Matrix3d::Identity());
  // coeffs() lists x, y, z, w, so the identity is (0, 0, 0, 1), whereas the constructor of
  // Quaterniond takes w first.
  EXPECT_EQ(exp3_quat(Eigen::Vector3d::Zero()).coeffs(), Eigen::Vector4d(0, 0, 0, 1));
  for (const Sample& s : rotationTable()) {
    SCOPED_TRACE(s.angle);
    const Eigen::Matrix3d R = exp3(s.w);
    // Eigen's general matrix exponential knows nothing about rotations, so it checks the closed
    // formula independently, over the whole table.
    EXPECT_TRUE(near(R, skewRef(s.w).exp(), 1e-15));
    EXPECT_TRUE(near(exp3_quat(s.w).toRotationMatrix(), R, 1e-15));
    EXPECT_NEAR(exp3_quat(s.w).norm(), 1.0, 1e-15);
  }
}

TEST(SpatialExpLog, Log3InvertsExp3) {
  for (const Sample& s : rotationTable()) {
    SCOPED_TRACE(s.angle);
    const Eigen::Matrix3d R = exp3(s.w);
    // Starts at an impossible angle, so a theta that log3 forgets to write is caught.
    double theta = -1;
    const Eigen::Vector3d r = log3(R, theta);
    EXPECT_TRUE(std::isfinite(theta));
    EXPECT_NEAR(theta, s.angle, 1e-9 + 2 * eps);
    EXPECT_NEAR(r.norm(), theta, 1e-9);
    // Compared as rotations because at pi the vectors r and -r describe the same one; this check
    // therefore holds for the whole table.
    EXPECT_TRUE(near(exp3(r), R, 1e-13));
    // Close to pi the axis may come back with the opposite sign, so the vectors themselves are
    // compared for smaller angles only.
    if (s.angle < pi - 1e-6) {
      EXPECT_TRUE(near(r, s.w, 1e-9));
    }
    // The quaternion form: q and -q alike.
    const Eigen::Quaterniond q = exp3_quat(s.w);
    double tq;
    const Eigen::Vector3d rq = log3(q, tq);
    EXPECT_TRUE(near(exp3(rq), R, 1e-13));
    // q and -q are the same rotation, and the tolerance of zero demands identical vectors, not
    // merely close ones.
    EXPECT_TRUE(near(log3(Eigen::Quaterniond(-q.coeffs())), rq, 0));
    if (s.angle < pi - 1e-6) {
      EXPECT_TRUE(near(rq, s.w, 1e-12));
    }
  }
  double theta;
  EXPECT_EQ(log3(Eigen::Matrix3d::Identity(), theta), Eigen::Vector3d::Zero());
  // For the identity the returned vector is exactly zero, but the reported angle is epsilon, so a
  // caller can divide by theta.
  EXPECT_EQ(theta, eps);
  // Half turns have a trace of -1 and a symmetric matrix, so the axis cannot be read from R - R^T;
  // one case per coordinate axis covers the choice of the largest diagonal entry.
  EXPECT_TRUE(near(log3(Eigen::Vector3d(-1, -1, 1).asDiagonal().toDenseMatrix(), theta), Eigen::Vector3d(0, 0, pi)));
  EXPECT_EQ(theta, pi);
  EXPECT_TRUE(near(log3(Eigen::Vector3d(1, -1, -1).asDiagonal().toDenseMatrix()), Eigen::Vector3d(pi, 0, 0)));
  EXPECT_TRUE(near(log3(Eigen::Vector3d(-1, 1, -1).asDiagonal().toDenseMatrix()), Eigen::Vector3d(0, pi, 0)));
  const Eigen::Vector3d diag = pi * Eigen::Vector3d::Ones().normalized();
  // A half turn about the unit axis n is 2 n n^T - I. For n = (1, 1, 1)/sqrt(3) this gives 2/3 off
  // the diagonal and 2/3 - 1 = -1/3 on it.
  Eigen::Matrix3d Rd = Eigen::Matrix3d::Constant(2.0 / 3.0);
  Rd.diagonal().setConstant(-1.0 / 3.0);
  EXPECT_TRUE(near(log3(Rd), diag, 1e-12));
  EXPECT_TRUE(near(exp3(log3(exp3(diag))), exp3(diag), 1e-15));
  // The third column and the column lengths are not read.
  Eigen::Matrix3d R = exp3(Eigen::Vector3d(0.3, -0.2, 0.9));
  const Eigen::Vector3d r = log3(R);
  // Doubling is exact, so normalizing the columns gives the same bits as before and the results
  // can be compared with ==.
  R *= 2;
  R.col(2) << 5, 6, 7;
  EXPECT_EQ(log3(R), r);
  EXPECT_TRUE(near(log3(Eigen::Quaterniond(0, 0, 0, 1)), Eigen::Vector3d(0, 0, pi)));
  EXPECT_EQ(log3(Eigen::Quaterniond(-1, 0, 0, 0)), Eigen::Vector3d::Zero());
  // The real part is negative, so the opposite quaternion (0.8, 0, 0, -0.6) gives the short way
  // round: the angle is 2 atan2(0.6, 0.8) = 1.287 about -z, not about 5 about +z.
  EXPECT_TRUE(near(log3(Eigen::Quaterniond(-0.8, 0, 0, 0.6)), Eigen::Vector3d(0, 0, -1.2870022175865687), 1e-15));
  EXPECT_EQ(log3(Eigen::Quaterniond(-0.8, 0, 0, 0.6)), log3(Eigen::Quaterniond(0.8, 0, 0, -0.6)));
}

TEST(SpatialExpLog, SO3JacobiansMatchFiniteDifferences) {
  const double h = 1e-6;
  for (const Sample& s : rotationTable()) {
    SCOPED_TRACE(s.angle);
    const Eigen::Matrix3d R = exp3(s.w);
    Eigen::Matrix3d Jexp_fd, Jlog_fd;
    for (int j = 0; j < 3; ++j) {
      const Eigen::Vector3d d = h * Eigen::Vector3d::Unit(j);
      // Perturbs the argument of exp3 and measures the change in the frame of R, which makes Jexp3
      // the right Jacobian. The central difference cancels the even terms and leaves an error of
      // order h^2.
      Jexp_fd.col(j) = (log3(R.transpose() * exp3(s.w + d)) - log3(R.transpose() * exp3(s.w - d))) / (2 * h);
      // The logarithm is perturbed on the same side, by R exp3(d), so its Jacobian is the inverse
      // of the one above.
      Jlog_fd.col(j) = (log3(R * exp3(d)) - log3(R * exp3(-d))) / (2 * h);
    }
    const Eigen::Matrix3d Je = Jexp3(s.w);
    EXPECT_TRUE(near(Je, Jexp_fd, 1e-8));
    double theta;
    const Eigen::Vector3d r = log3(R, theta);
    const Eigen::Matrix3d Jl = Jlog3(theta, r);
    // From pi - 1e-3 on the differences are skipped, as the logarithm changes too fast or jumps
    // there; the inverse relation below still covers those angles.
    if (s.angle < pi - 1e-3) {
      EXPECT_TRUE(near(Jl, Jlog_fd, 1e-8));
    }
    // Uses the vector returned by log3 rather than s.w: at pi it can be the opposite one, and
    // Jlog3 belongs to it.
    EXPECT_TRUE(near(Jl * Jexp3(r), Eigen::Matrix3d::Identity(), 1e-9));
    EXPECT_TRUE(near(Jlog3(R), Jl, 0));
    // The block form overwrites every entry of its block.
    Matrix6 big = Matrix6::Constant(std::numeric_limits<double>::quiet_NaN());
    // The matrix is filled with NaN beforehand. An entry that is added to or left unwritten stays
    // NaN, and NaN fails the comparison.
    Jexp3(s.w, big.block<3, 3>(3, 3));
    EXPECT_EQ(Eigen::Matrix3d(big.block<3, 3>(3, 3)), Je);
  }
  EXPECT_EQ(Jexp3(Eigen::Vector3d::Zero()), Eigen::Matrix3d::Identity());
  EXPECT_TRUE(near(Jlog3(Eigen::Matrix3d::Identity()), Eigen::Matrix3d::Identity(), 1e-15));
}

TEST(SpatialExpLog, Hlog3IsTheDerivativeOfJlog3EvenAtTheIdentity) {
  std::srand(103);
  const double h = 1e-5;
  for (const Sample& s : rotationTable()) {
    if (s.angle > pi - 1e-2) continue;  // log3 jumps across pi within the step
    SCOPED_TRACE(s.angle);
    const Eigen::Matrix3d R = exp3(s.w);
    const Eigen::Vector3d u = Eigen::Vector3d::Random();
    // Hlog3(R, u) is the rate of change of Jlog3 when R moves along R exp3(t u).
    const Eigen::Matrix3d H = Hlog3(R, u);
    // Tested apart from the differences because the small angles of the table, 0 and 1e-300 among
    // them, lead to 0/0 in the plain formulas.
    EXPECT_TRUE(H.allFinite());
    const Eigen::Matrix3d fd = (Jlog3(Eigen::Matrix3d(R * exp3(h * u))) - Jlog3(Eigen::Matrix3d(R * exp3(-h * u)))) /
                               (2 * h);
    EXPECT_TRUE(near(H, fd, 1e-8));
  }
  // At the identity: rdot = u, and d/dt Jlog3(exp3(t u)) = 1/2 [u]x.
  const Eigen::Vector3d u(0.3, -1.2, 0.7);
  EXPECT_TRUE(near(Hlog3(Eigen::Matrix3d::Identity(), u), 0.5 * skewRef(u), 1e-15));
}

TEST(SpatialExpLog, Exp6MatchesTheMatrixExponentialOfTheTwist) {
  std::srand(107);
  EXPECT_TRUE(exp6(Motion::Zero()).isIdentity(0.0));
  const Eigen::Vector3d v(1, -2, 0.5);
  EXPECT_EQ(exp6(Motion(v, Eigen::Vector3d::Zero())).translation(), v);
  // The seven numbers are the translation followed by the quaternion as x, y, z, w, so no rotation
  // ends in 0, 0, 0, 1.
  EXPECT_EQ(exp6_quat((Vector6() << v, 0, 0, 0).finished()), (Vector7() << v, 0, 0, 0, 1).finished());
  for (const Sample& s : rotationTable()) {
    SCOPED_TRACE(s.angle);
    const Motion nu(Eigen::Vector3d::Random(), s.w);
    const SE3 M = exp6(nu);
    // Exponentiating the 4x4 twist tests rotation and translation together, including the coupling
    // by which a turning frame bends the path of its origin.
    EXPECT_TRUE(near(M.toHomogeneousMatrix(), nu.toHomogeneousMatrix().exp(), 1e-14));
    EXPECT_EQ(exp6(nu.toVector()), M);
    const Vector7 pq = exp6_quat(nu.toVector());
    EXPECT_TRUE(near(pq.head<3>(), M.translation(), 1e-14));
    EXPECT_TRUE(near(Eigen::Quaterniond(pq.tail<4>()).toRotationMatrix(), M.rotation(), 1e-15));
  }
}

TEST(SpatialExpLog, Log6InvertsExp6) {
  std::srand(109);
  for (const Sample& s : rotationTable()) {
    SCOPED_TRACE(s.angle);
    const Motion nu(Eigen::Vector3d::Random(), s.w);
    const SE3 M = exp6(nu);
    const Motion l = log6(M);
    EXPECT_TRUE(exp6(l).isApprox(M, 1e-12));
    if (s.angle < pi - 1e-6) {
      EXPECT_TRUE(near(l.toVector(), nu.toVector(), 1e-9));
    }
    EXPECT_EQ(log6(M.toHomogeneousMatrix()), l);
    Vector7 pq;
    pq << M.translation(), Eigen::Quaterniond(M.rotation()).coeffs();
    const Motion lq = log6_quat(pq);
    EXPECT_TRUE(exp6(lq).isApprox(M, 1e-12));
    // Negates the quaternion and leaves the translation alone: the placement is the same, so the
    // twist has to be identical.
    pq.tail<4>() *= -1;
    EXPECT_TRUE(near(log6_quat(pq).toVector(), lq.toVector(), 0));
  }
  // Without rotation the logarithm is the translation itself, and the zero tolerance means that
  // not even rounding is allowed.
  EXPECT_TRUE(near(log6(SE3(Eigen::Matrix3d::Identity(), Eigen::Vector3d(1, 2, 3))).toVector(),
                   (Vector6() << 1, 2, 3, 0, 0, 0).finished(), 0));
  const Motion l = log6(SE3(Eigen::Vector3d(-1, -1, 1).asDiagonal().toDenseMatrix(), Eigen::Vector3d(1, 2, 3)));
  // With w = (0, 0, pi) the part of p = (1, 2, 3) across the axis becomes -1/2 w x p = (pi, -pi/2,
  // 0), while the 3 along the axis stays.
  EXPECT_TRUE(near(l.toVector(), (Vector6() << pi, -pi / 2, 3, 0, 0, pi).finished()));
  Eigen::Matrix4d H = SE3::Random().toHomogeneousMatrix();
  const Motion lh = log6(H);
  // log6 ignores the bottom row, as the SE3 constructor from a 4x4 matrix does.
  H.row(3) << 1, 2, 3, 4;
  EXPECT_EQ(log6(H), lh);
}

TEST(SpatialExpLog, SE3JacobiansMatchFiniteDifferences) {
  std::srand(113);
  const double h = 1e-6;
  for (const Sample& s : rotationTable()) {
    SCOPED_TRACE(s.angle);
    const Motion nu(Eigen::Vector3d::Random(), s.w);
    const SE3 M = exp6(nu), Minv = M.inverse();
    Matrix6 Jexp_fd, Jlog_fd;
    for (int j = 0; j < 6; ++j) {
      const Vector6 d = h * Vector6::Unit(j);
      // The six columns follow the order of a motion, linear first. As for SO(3), the increment is
      // measured in the moved frame, by multiplying with the inverse of M on the left.
      Jexp_fd.col(j) = (log6(Minv * exp6(Vector6(nu.toVector() + d))).toVector() -
                        log6(Minv * exp6(Vector6(nu.toVector() - d))).toVector()) /
                       (2 * h);
      Jlog_fd.col(j) = (log6(M * exp6(d)).toVector() - log6(M * exp6(Vector6(-d))).toVector()) / (2 * h);
    }
    const Matrix6 Je = Jexp6(nu);
    EXPECT_TRUE(near(Je, Jexp_fd, 1e-7));
    EXPECT_EQ(Jexp6(nu.toVector()), Je);
    const Matrix6 Jl = Jlog6(M);
    if (s.angle < pi - 1e-3) {
      EXPECT_TRUE(near(Jl, Jlog_fd, 1e-7));
    }
    // At pi the logarithm may return the opposite twist: pair Jlog6 with the Jexp6 of what log6 returns.
    EXPECT_TRUE(near(Jl * Jexp6(log6(M)), Matrix6::Identity(), 1e-9));
    Matrix6 out = Matrix6::Constant(std::numeric_limits<double>::quiet_NaN());
    // The output form has to write all 36 entries, zeros included; a NaN left over from the line
    // above would fail the comparison.
    Jlog6(M, out);
    EXPECT_EQ(out, Jl);
  }
  const Eigen::Vector3d v(0.4, -1, 2);
  Matrix6 expected = Matrix6::Identity();
  // For a pure translation the two Jacobians differ just in the sign of this block. They are
  // inverses, since the block maps the angular part to the linear one and its square in the 6x6
  // matrix is zero.
  expected.topRightCorner<3, 3>() = -0.5 * skewRef(v);
  EXPECT_TRUE(near(Jexp6(Motion(v, Eigen::Vector3d::Zero())), expected, 1e-15));
  expected.topRightCorner<3, 3>() = 0.5 * skewRef(v);
  EXPECT_TRUE(near(Jlog6(SE3(Eigen::Matrix3d::Identity(), v)), expected, 1e-15));
}

TEST(SpatialExpLog, DoublePrecisionAgreesWithExtendedPrecision) {
  // The same templates over long double take their own thresholds, so this compares two independent
  // evaluations; it catches digits lost to cancellation near the branch points.
  typedef long double LD;
  typedef Eigen::Matrix<LD, 3, 1> Vector3L;
  typedef Eigen::Matrix<LD, 6, 1> Vector6L;
  std::srand(127);
  // The double result is widened before subtracting, so the difference is taken in extended
  // precision and adds no rounding of its own at double level.
  auto err = [](const auto& a, const auto& b) { return double((a.template cast<LD>() - b).cwiseAbs().maxCoeff()); };
  for (const Sample& s : rotationTable()) {
    SCOPED_TRACE(s.angle);
    const Vector6 nu = (Vector6() << Eigen::Vector3d::Random(), s.w).finished();
    // Widening a double is exact where long double has at least its precision, so both evaluations
    // start from the same twist and the errors come from the formulas alone.
    const Vector6L nul = nu.cast<LD>();
    const Eigen::Vector3d u = Eigen::Vector3d::Random();
    EXPECT_LT(err(exp3(s.w), exp3(Vector3L(s.w.cast<LD>()))), 1e-15);
    EXPECT_LT(err(Jexp3(s.w), Jexp3(Vector3L(s.w.cast<LD>()))), 1e-15);
    EXPECT_LT(err(exp6(nu).toHomogeneousMatrix(), exp6(nul).toHomogeneousMatrix()), 1e-15);
    EXPECT_LT(err(Jexp6(nu), Jexp6(nul)), 5e-12);
    if (s.angle > pi - 1e-3) continue;  // the logarithm's sign is not defined at pi
    const SE3 M = exp6(nu);
    // The extended logarithm gets the already rounded double placement rather than exp6(nul).
    // Otherwise the rounding of the exponential would be counted as an error of the logarithm.
    const SE3Tpl<LD> Ml = M.cast<LD>();
    // Towards pi the logarithm itself is ill-conditioned: d theta = d cos(theta) / sin(theta).
    const double condition = 1 + 1 / (pi - s.angle);
    EXPECT_LT(err(log3(M.rotation()), log3(Ml.rotation())), 2e-15 * condition);
    EXPECT_LT(err(Jlog3(M.rotation()), Jlog3(Ml.rotation())), 2e-15 * condition);
    EXPECT_LT(err(Hlog3(M.rotation(), u), Hlog3(Ml.rotation(), Vector3L(u.cast<LD>()))), 1e-14 * condition);
    EXPECT_LT(err(log6(M).toVector(), log6(Ml).toVector()), 5e-12);
    EXPECT_LT(err(Jlog6(M), Jlog6(Ml)), 5e-12);
  }
}

}  // namespace spatial_explog_tests
