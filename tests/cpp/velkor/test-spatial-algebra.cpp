// Symmetric3, Motion, Force and SE3 against dense 3x3 / 6x6 / 4x4 references.
#include <gtest/gtest.h>

#include <Eigen/Eigenvalues>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "velkor/spatial/spatial.hpp"

using namespace velkor;
typedef Eigen::Matrix<double, 6, 1> Vector6;
typedef Eigen::Matrix<double, 6, 6> Matrix6;

namespace spatial_algebra_tests {

// Written out coefficient by coefficient so that the references below do not depend on the
// library's own skew().
Eigen::Matrix3d skewRef(const Eigen::Vector3d& v) {
  Eigen::Matrix3d S;
  S << 0, -v.z(), v.y(), v.z(), 0, -v.x(), -v.y(), v.x(), 0;
  return S;
}
// The motion cross-product matrix [v x] and its dual [v x*] = -[v x]^T.
Matrix6 adRef(const Vector6& v) {
  Matrix6 X = Matrix6::Zero();
  // Vectors hold the linear part in the head and the angular part in the tail. For v = (v, w) and
  // m = (a, b) the blocks give w x a + v x b on top and w x b below, hence the zero block at the
  // lower left.
  X.topLeftCorner<3, 3>() = X.bottomRightCorner<3, 3>() = skewRef(v.tail<3>());
  X.topRightCorner<3, 3>() = skewRef(v.head<3>());
  return X;
}
// The dual makes the cross products cancel in the power: (v x m) . f + m . (v x* f) = 0 for any m
// and f.
Matrix6 adDualRef(const Vector6& v) { return -adRef(v).transpose(); }
// The motion transform of a placement from its homogeneous matrix: the velocity of a point of the moving frame is
// v + w x x, read in the other frame.
Matrix6 actionRef(const Eigen::Matrix4d& H) {
  const Eigen::Matrix3d R = H.topLeftCorner<3, 3>();
  const Eigen::Vector3d p = H.topRightCorner<3, 1>();
  Matrix6 X = Matrix6::Zero();
  X.topLeftCorner<3, 3>() = X.bottomRightCorner<3, 3>() = R;
  // The upper right block takes the angular part: it is first rotated by R, then crossed with the
  // position p, so the linear result is R v + p x (R w).
  X.topRightCorner<3, 3>() = skewRef(p) * R;
  return X;
}
// A unit quaternion gives a proper rotation, with determinant +1, which a random 3x3 matrix would
// not.
Eigen::Matrix3d randomRotation() { return Eigen::Quaterniond::UnitRandom().toRotationMatrix(); }

::testing::AssertionResult near(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b, double tol = 1e-12) {
  // Compares the largest absolute difference with a tolerance that is absolute for small
  // references and relative for large ones: with tol 1e-12, a reference whose largest entry is 100
  // admits 1e-10, while one whose largest entry is 0.01 still admits 1e-12.
  const double err = (a - b).cwiseAbs().maxCoeff();
  if (err <= tol * std::max(1.0, b.cwiseAbs().maxCoeff())) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "max error " << err << "\n got\n" << a << "\n expected\n" << b;
}

// ---------------------------------------------------------------------------------------------------------

TEST(SpatialSkew, CrossProductMatrices) {
  // Eigen draws its random numbers from std::rand, so a fixed seed gives the same cases on each
  // run with the same C library.
  std::srand(7);
  for (int k = 0; k < 20; ++k) {
    const Eigen::Vector3d u = Eigen::Vector3d::Random(), v = Eigen::Vector3d::Random(), x = Eigen::Vector3d::Random();
    EXPECT_TRUE(near(skew(u) * x, u.cross(x)));
    // Exact comparison is used where coefficients are merely placed or negated; the products
    // around it are rounded and go through near().
    EXPECT_EQ(skew(u), skewRef(u));
    EXPECT_EQ(unSkew(skew(u)), u);
    EXPECT_TRUE(near(skewSquare(u, v), skewRef(u) * skewRef(v)));
    // skewSquare(u, v) is the product [u]x [v]x, not symmetric in its arguments: v is applied
    // first.
    EXPECT_TRUE(near(skewSquare(u, v) * x, u.cross(v.cross(x))));
    EXPECT_TRUE(near(alphaSkew(2.5, u), 2.5 * skewRef(u)));
    const Eigen::Matrix3d A = Eigen::Matrix3d::Random();
    // unSkew takes the antisymmetric part of its argument. The opposite entries of A + A^T are
    // equal, so their differences vanish exactly.
    EXPECT_EQ(unSkew(Eigen::Matrix3d(A + A.transpose())), Eigen::Vector3d::Zero());
  }
}

TEST(SpatialSymmetric3, StorageIsTheLowerTriangleRowByRow) {
  Eigen::Matrix3d M;
  // The 9s fill the strict upper triangle. They must not reach the storage, which shows that the
  // constructor reads the lower triangle: 1, then 2 3, then 4 5 6.
  M << 1, 9, 9, 2, 3, 9, 4, 5, 6;
  const Symmetric3 S(M);
  EXPECT_EQ(S.data(), (Vector6() << 1, 2, 3, 4, 5, 6).finished());
  Eigen::Matrix3d full;
  full << 1, 2, 4, 2, 3, 5, 4, 5, 6;
  EXPECT_EQ(S.matrix(), full);
  EXPECT_EQ(Symmetric3(1, 2, 3, 4, 5, 6), S);
  EXPECT_EQ(Symmetric3(Vector6(S.data())), S);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(S(i, j), full(i, j));
  EXPECT_EQ(Symmetric3().data(), Vector6::Zero());
  EXPECT_EQ(Symmetric3::Identity().data(), (Vector6() << 1, 0, 1, 0, 0, 1).finished());
  Symmetric3 D = Symmetric3::Identity();
  // The diagonal sits at the storage positions 0, 2 and 5; the off-diagonal zeros of the identity
  // at 1, 3 and 4 have to survive.
  D.setDiagonal(Eigen::Vector3d(7, 8, 9));
  EXPECT_EQ(D.data(), (Vector6() << 7, 0, 8, 0, 0, 9).finished());
  std::ostringstream ss;
  ss << Symmetric3::Identity();
  EXPECT_EQ(ss.str(), "m_data: 1 0 1 0 0 1\n");
}

TEST(SpatialSymmetric3, ProductsMatchTheDenseMatrix) {
  std::srand(11);
  for (int k = 0; k < 50; ++k) {
    Symmetric3 S;
    S.setRandom();
    // setRandom fills the six coefficients independently in [-1, 1], so S may be indefinite;
    // Symmetric3::Random, used further down, is built differently.
    for (int i = 0; i < 6; ++i) EXPECT_LE(std::abs(S.data()[i]), 1.0);
    const Eigen::Matrix3d Sd = S.matrix();
    const Eigen::Vector3d v = Eigen::Vector3d::Random();
    const Eigen::Matrix3d R = randomRotation();
    const Eigen::Matrix3d M = Eigen::Matrix3d::Random();
    const double m = 1.7;
    SCOPED_TRACE(k);
    EXPECT_NEAR(S.vtiv(v), v.dot(Sd * v), 1e-14);
    EXPECT_TRUE(near(S * v, Sd * v));
    Eigen::Vector3d out;
    Symmetric3::rhsMult(S, v, out);
    EXPECT_TRUE(near(out, Sd * v));
    // The product [v]x S is in general not symmetric, so it is compared as a full 3x3 matrix.
    EXPECT_TRUE(near(Symmetric3::vxs(v, S), skewRef(v) * Sd));
    EXPECT_TRUE(near(S.vxs(v), skewRef(v) * Sd));
    // svx and vxs are two names for one result: svx is [v]x S too, not S [v]x.
    EXPECT_EQ(Symmetric3::svx(v, S), Symmetric3::vxs(v, S));
    // The tolerance is looser because a random S can be close to singular, and its inverse then
    // magnifies rounding errors.
    EXPECT_TRUE(near(S.inverse() * Sd, Eigen::Matrix3d::Identity(), 1e-9));
    EXPECT_TRUE(near(S.rotate(R).matrix(), R * Sd * R.transpose()));
    // Since -[v]x[v]x equals |v|^2 I - v v^T, subtracting the square adds a positive semi-definite
    // term, the form in which a lever enters an inertia.
    EXPECT_TRUE(near((S - skewSquareOf(v)).matrix(), Sd - skewRef(v) * skewRef(v)));
    EXPECT_TRUE(near((S - alphaSkewSquareOf(m, v)).matrix(), Sd - m * skewRef(v) * skewRef(v)));
    EXPECT_TRUE(near((S + alphaSkewSquareOf(m, v)).matrix(), Sd + m * skewRef(v) * skewRef(v)));
    // M is not symmetric. The sum with a dense matrix must give the same bits as the sum with
    // Symmetric3(M), so it reads the lower triangle of M as well.
    EXPECT_EQ((S + M).data(), (S + Symmetric3(M)).data());
    EXPECT_EQ((S - M).data(), (S - Symmetric3(M)).data());
    Symmetric3 T = S;
    // Doubling is exact in binary floating point and 2S - S gives S back without rounding, so
    // equality can be demanded.
    T *= 2.0;
    EXPECT_EQ(T.data(), 2.0 * S.data());
    T -= S;
    EXPECT_EQ(T, S);
    // Two entries stand for the 3x2 result: the difference of the first and last diagonal
    // coefficients, S00 - S22, and twice the coefficient S21, which is stored at position 4.
    const Eigen::Matrix<double, 3, 2> L = S.decomposeltI();
    EXPECT_EQ(L(0, 0), S.data()[0] - S.data()[5]);
    EXPECT_EQ(L(2, 1), 2 * S.data()[4]);
    // Random is A A, positive semi-definite.
    const Symmetric3 P = Symmetric3::Random();
    EXPECT_GE(P.matrix().selfadjointView<Eigen::Lower>().eigenvalues().minCoeff(), -1e-14);
  }
  const Symmetric3 S = Symmetric3::Random();
  // A rotation by the identity involves products with 0 and 1 alone, so no rounding is tolerated.
  EXPECT_EQ(S.rotate(Eigen::Matrix3d::Identity()), S);
}

TEST(SpatialSymmetric3, ComparisonsFollowTheirTolerances) {
  const Symmetric3 Z = Symmetric3::Zero();
  // The tolerance of isApprox is relative to the size of the operands. Against zero it shrinks to
  // nothing: zero matches itself, but even 1e-100 is too far away.
  EXPECT_TRUE(Z.isApprox(Z));
  EXPECT_FALSE(Z.isApprox(Symmetric3(1e-100, 0, 0, 0, 0, 0)));
  // The default bound of 1e-12 is inclusive and applies to each coefficient: the norm of these two
  // entries is about 1.4e-12, yet the matrix counts as zero.
  EXPECT_TRUE(Symmetric3(1e-12, -1e-12, 0, 0, 0, 0).isZero());
  EXPECT_FALSE(Symmetric3(2e-12, 0, 0, 0, 0, 0).isZero());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Symmetric3 N(nan, 0, 0, 0, 0, 0);
  // One NaN coefficient makes == false and != true even for the same object, and the tolerant
  // comparisons refuse it too.
  EXPECT_FALSE(N == N);
  EXPECT_TRUE(N != N);
  EXPECT_FALSE(N.isApprox(N));
  EXPECT_FALSE(N.isZero());
}

// ---------------------------------------------------------------------------------------------------------

TEST(SpatialMotion, CrossProductsAndActionsMatchDenseMatrices) {
  std::srand(3);
  for (int k = 0; k < 50; ++k) {
    SCOPED_TRACE(k);
    const Motion v = Motion::Random(), m = Motion::Random();
    const Force f = Force::Random();
    const SE3 M = SE3::Random();
    // X is built from the homogeneous matrix alone, so the action code under test is not compared
    // with itself.
    const Matrix6 X = actionRef(M.toHomogeneousMatrix());
    EXPECT_TRUE(near(v.cross(m).toVector(), adRef(v.toVector()) * m.toVector()));
    EXPECT_TRUE(near((v ^ m).toVector(), v.cross(m).toVector()));
    EXPECT_TRUE(near(v.cross(f).toVector(), adDualRef(v.toVector()) * f.toVector()));
    EXPECT_TRUE(near((v ^ f).toVector(), v.cross(f).toVector()));
    EXPECT_TRUE(near(v.toActionMatrix(), adRef(v.toVector())));
    EXPECT_TRUE(near(v.toDualActionMatrix(), adDualRef(v.toVector())));
    EXPECT_NEAR(v.dot(f), v.toVector().dot(f.toVector()), 1e-14);
    EXPECT_NEAR(f.dot(v), v.toVector().dot(f.toVector()), 1e-14);
    EXPECT_TRUE(near(v.se3Action(M).toVector(), X * v.toVector()));
    EXPECT_TRUE(near(v.se3ActionInverse(M).toVector(), X.inverse() * v.toVector()));
    // Forces transform with the inverse transpose of the motion matrix; this is what leaves the
    // power v . f unchanged below.
    EXPECT_TRUE(near(f.se3Action(M).toVector(), X.inverse().transpose() * f.toVector()));
    EXPECT_TRUE(near(f.se3ActionInverse(M).toVector(), X.transpose() * f.toVector()));
    // The power of a force on a motion does not depend on the frame.
    EXPECT_NEAR(M.act(v).dot(M.act(f)), v.dot(f), 1e-14);
    // The homogeneous form is the 4x4 twist.
    Eigen::Matrix4d T = Eigen::Matrix4d::Zero();
    // The angular part fills the rotation block as a cross-product matrix and the linear part the
    // last column; the bottom row stays zero.
    T.topLeftCorner<3, 3>() = skewRef(v.angular());
    T.topRightCorner<3, 1>() = v.linear();
    EXPECT_EQ(v.toHomogeneousMatrix(), T);
    // Cross product of a motion with itself: zero angular part, exactly.
    EXPECT_EQ(v.cross(v).angular(), Eigen::Vector3d::Zero());
  }
}

TEST(SpatialMotion, ArithmeticComparisonsAndRandomValues) {
  EXPECT_EQ(Motion().toVector(), Vector6::Zero());
  EXPECT_EQ(Force().toVector(), Vector6::Zero());
  const Motion m(Eigen::Vector3d(1, 2, 3), Eigen::Vector3d(4, 5, 6));
  EXPECT_EQ(m.toVector(), (Vector6() << 1, 2, 3, 4, 5, 6).finished());
  // 0.25 is a power of two, so dividing by 4 and multiplying by 0.25 round identically.
  EXPECT_EQ((m / 4.0).toVector(), (m * 0.25).toVector());
  EXPECT_EQ((2.0 * m).toVector(), (m + m).toVector());
  EXPECT_EQ((m - m).toVector(), Vector6::Zero());
  // Negating zero gives -0.0, whose sign bit is set but which still compares equal to 0.0, even
  // with a tolerance of zero.
  const Motion z = Motion::Zero(), nz = -z;
  EXPECT_TRUE(std::signbit(nz.toVector()[0]));
  EXPECT_TRUE(nz == z);
  EXPECT_TRUE(nz.isZero(0.0));
  // Division by zero follows IEEE rules for each coefficient: 1/0 is inf, -1/0 is -inf and 0/0 is
  // NaN. That last NaN is what makes the motion unequal to itself.
  const Motion inf = Motion(Eigen::Vector3d(1, -1, 0), Eigen::Vector3d::Zero()) / 0.0;
  EXPECT_EQ(inf.linear()[0], std::numeric_limits<double>::infinity());
  EXPECT_EQ(inf.linear()[1], -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(inf.linear()[2]));
  EXPECT_FALSE(inf == inf);
  EXPECT_TRUE(m.isApprox(m));
  EXPECT_FALSE(z.isApprox(Motion(Eigen::Vector3d(1e-100, 0, 0), Eigen::Vector3d::Zero())));
  EXPECT_FALSE(z.isApprox(Motion(Eigen::Vector3d::Zero(), Eigen::Vector3d(0, 0, 1e-100))));
  // A negative tolerance cannot be met by any magnitude, so isZero answers false.
  EXPECT_FALSE(Force(Vector6::Constant(1e-12)).isZero(-1.0));
  std::srand(5);
  const Motion r1 = Motion::Random();
  // Seeding again replays the sequence: Random() and setRandom() must draw the same numbers in the
  // same order.
  std::srand(5);
  Motion r2;
  r2.setRandom();
  EXPECT_EQ(r1, r2);
  for (int k = 0; k < 100; ++k) EXPECT_LE(Force::Random().toVector().cwiseAbs().maxCoeff(), 1.0);
  std::ostringstream ss;
  ss << Motion(Eigen::Vector3d(1, -2.5, 10), Eigen::Vector3d::Zero());
  // Each part is padded to its own widest number: -2.5 makes the linear columns four characters
  // wide, while the angular zeros stay one wide.
  EXPECT_EQ(ss.str(), "  v =    1 -2.5   10\n  w = 0 0 0\n");
  std::ostringstream sf;
  sf << Force(Eigen::Vector3d(1, 2, 3), Eigen::Vector3d(0.5, -1.25, 10));
  EXPECT_EQ(sf.str(), "  f = 1 2 3\ntau =   0.5 -1.25    10\n");
}

TEST(SpatialMotion, ClassicAccelerationIsTheSpatialAccelerationOfAPoint) {
  std::srand(8);
  for (int k = 0; k < 20; ++k) {
    const Motion v = Motion::Random(), a = Motion::Random();
    const SE3 M = SE3::Random();
    // Velocity and acceleration of frame B (rigidly attached to A) expressed in B.
    const Motion vB = M.actInv(v), aB = M.actInv(a);
    EXPECT_TRUE(near(classicAcceleration(v, a, M), aB.linear() + vB.angular().cross(vB.linear())));
    // With an identity placement, the three-argument form must reduce to the two-argument one.
    EXPECT_TRUE(near(classicAcceleration(v, a, SE3::Identity()), classicAcceleration(v, a)));
  }
}

// ---------------------------------------------------------------------------------------------------------

TEST(SpatialSE3, ActionsMatchHomogeneousAndActionMatrices) {
  std::srand(21);
  for (int k = 0; k < 50; ++k) {
    SCOPED_TRACE(k);
    const SE3 A = SE3::Random(), B = SE3::Random();
    const Eigen::Matrix4d HA = A.toHomogeneousMatrix(), HB = B.toHomogeneousMatrix();
    const Eigen::Vector3d x = Eigen::Vector3d::Random();
    EXPECT_TRUE(A.isNormalized());
    // homogeneous() appends a 1 to the point, so the translation is applied; head<3>() drops it
    // again.
    EXPECT_TRUE(near(A.act(x), (HA * x.homogeneous()).head<3>()));
    EXPECT_TRUE(near(A * x, A.act(x)));
    EXPECT_TRUE(near(A.actInv(x), (HA.inverse() * x.homogeneous()).head<3>()));
    EXPECT_TRUE(near((A * B).toHomogeneousMatrix(), HA * HB));
    // actInv on a placement is A^-1 B, the placement of B as seen from A.
    EXPECT_TRUE(near(A.actInv(B).toHomogeneousMatrix(), HA.inverse() * HB));
    EXPECT_TRUE(near(A.inverse().toHomogeneousMatrix(), HA.inverse()));
    EXPECT_TRUE((A.inverse() * A).isIdentity(1e-12));
    const Matrix6 XA = actionRef(HA);
    EXPECT_TRUE(near(A.toActionMatrix(), XA));
    EXPECT_TRUE(near(A.toActionMatrixInverse(), XA.inverse()));
    EXPECT_TRUE(near(A.toActionMatrixInverse(), A.inverse().toActionMatrix()));
    EXPECT_TRUE(near(A.toDualActionMatrix(), XA.inverse().transpose()));
    EXPECT_TRUE(near(A.toDualActionMatrix(), A.toActionMatrixInverse().transpose()));
    // Action matrices multiply like the placements themselves, so chaining two placements equals
    // chaining their matrices.
    EXPECT_TRUE(near((A * B).toActionMatrix(), XA * B.toActionMatrix()));
    const Motion m = Motion::Random();
    const Force f = Force::Random();
    EXPECT_TRUE(near(A.act(m).toVector(), XA * m.toVector()));
    EXPECT_TRUE(near((A * m).toVector(), XA * m.toVector()));
    EXPECT_TRUE(near(A.actInv(m).toVector(), XA.inverse() * m.toVector()));
    EXPECT_TRUE(near(A.act(f).toVector(), A.toDualActionMatrix() * f.toVector()));
    // The round trip returns to the same force without any reference matrix, so it also catches an
    // act and an actInv that disagree with each other.
    EXPECT_TRUE(near(A.actInv(A.act(f)).toVector(), f.toVector()));
    EXPECT_TRUE(near(A.actInv(A.act(m)).toVector(), m.toVector()));
    // The motion of the homogeneous twist: H [m] H^-1 is the twist of A.act(m).
    EXPECT_TRUE(near(HA * m.toHomogeneousMatrix() * HA.inverse(), A.act(m).toHomogeneousMatrix()));
  }
}

TEST(SpatialSE3, ConstructorsComparisonsAndPrinting) {
  EXPECT_TRUE(SE3().isIdentity(0.0));
  // The integer argument has no effect on the value: the result is the identity.
  EXPECT_TRUE(SE3(7).isIdentity(0.0));
  // The quaternion is used as given, without normalization. With w = 0 and x = 2 the diagonal is
  // 1, 1 - 2x^2 and 1 - 2x^2, that is 1, -7, -7.
  EXPECT_EQ(SE3(Eigen::Quaterniond(0, 2, 0, 0), Eigen::Vector3d::Zero()).rotation(),
            Eigen::Vector3d(1, -7, -7).asDiagonal().toDenseMatrix());
  // A quaternion with w alone gives the identity whatever its length, because w enters the matrix
  // multiplied by x, y or z.
  EXPECT_TRUE(SE3(Eigen::Quaterniond(2, 0, 0, 0), Eigen::Vector3d::Zero()).isIdentity(0.0));
  Eigen::Matrix4d H = SE3::Random().toHomogeneousMatrix();
  const SE3 M(H);
  // The last row of a homogeneous matrix is not read: replacing it leaves the placement unchanged.
  H.row(3) << 5, 6, 7, 8;
  EXPECT_EQ(SE3(H), M);
  EXPECT_TRUE(SE3(Eigen::Matrix3d::Identity(), Eigen::Vector3d(0, 0, 1e-12)).isIdentity());
  EXPECT_FALSE(SE3(Eigen::Matrix3d::Identity(), Eigen::Vector3d(0, 0, 2e-12)).isIdentity());
  EXPECT_FALSE(SE3(Eigen::Matrix3d::Identity(), Eigen::Vector3d(0, 0, 1e-100)).isApprox(SE3::Identity()));
  EXPECT_TRUE(M.isApprox(M));
  SE3 N = M;
  N.rotation()(1, 1) = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(N == N);
  EXPECT_TRUE(N != N);
  // A perturbed rotation comes back to SO(3).
  SE3 P = SE3::Random();
  // Scaling by 1.001 makes R^T R about 1.002 I, enough to fail isNormalized; normalize() then has
  // to restore orthonormal columns.
  P.rotation() *= 1.001;
  EXPECT_FALSE(P.isNormalized());
  P.normalize();
  EXPECT_TRUE(P.isNormalized());
  std::ostringstream ss;
  ss << SE3::Identity();
  EXPECT_EQ(ss.str(), "  R =\n1 0 0\n0 1 0\n0 0 1\n  p = 0 0 0\n");
  // Six draws, the rotation's first; translations in [-1, 1].
  std::srand(4);
  const SE3 R1 = SE3::Random();
  std::srand(4);
  SE3 R2;
  R2.setRandom();
  EXPECT_EQ(R1, R2);
  EXPECT_LE(R1.translation().cwiseAbs().maxCoeff(), 1.0);
}

TEST(SpatialSE3, InterpolationFollowsTheGeodesic) {
  std::srand(9);
  for (int k = 0; k < 30; ++k) {
    SCOPED_TRACE(k);
    const SE3 A = SE3::Random(), B = SE3::Random();
    EXPECT_TRUE(SE3::Interpolate(A, B, 0.0).isApprox(A, 1e-12));
    EXPECT_TRUE(SE3::Interpolate(A, B, 1.0).isApprox(B, 1e-10));
    EXPECT_TRUE(SE3::Interpolate(A, A, 0.3).isApprox(A, 1e-12));
    // A parameter outside [0, 1] extrapolates along the same geodesic; -1 goes one whole step back
    // from A, away from B.
    EXPECT_TRUE(SE3::Interpolate(A, B, -1.0).isApprox(A * (A.actInv(B)).inverse(), 1e-10));
    // Two half steps make the whole step.
    const SE3 C = SE3::Interpolate(A, B, 0.5);
    // C is half a step from A, so its relative rotation is at most pi/2 and its logarithm is
    // unambiguous. Doubling that step leads to B.
    EXPECT_TRUE(SE3::Interpolate(A, C, 2.0).isApprox(B, 1e-10));
  }
  const SE3 A(Eigen::Matrix3d::Identity(), Eigen::Vector3d(1, 2, 3));
  const SE3 B(Eigen::Matrix3d::Identity(), Eigen::Vector3d(3, 2, -1));
  // Without rotation the path is a straight line, so the middle of (1, 2, 3) and (3, 2, -1) is (2,
  // 2, 1).
  const SE3 C = SE3::Interpolate(A, B, 0.5);
  EXPECT_TRUE(near(C.translation(), Eigen::Vector3d(2, 2, 1)));
  EXPECT_TRUE(near(C.rotation(), Eigen::Matrix3d::Identity()));
}

}  // namespace spatial_algebra_tests
