// Inertia, PseudoInertia and LogCholeskyParameters against dense 6x6 and 4x4 references and analytic solids.
#include <gtest/gtest.h>

#include <Eigen/Eigenvalues>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "velkor/spatial/spatial.hpp"

using namespace velkor;
// Vectors put the linear part in the first three entries and the angular part in the last three;
// the blocks of adRef and inertiaRef depend on this order.
typedef Eigen::Matrix<double, 6, 1> Vector6;
typedef Eigen::Matrix<double, 6, 6> Matrix6;
typedef Eigen::Matrix<double, 10, 1> Vector10;

namespace spatial_inertia_tests {

// Cross product as a matrix: skewRef(v) * w = v x w. For v = (0, 0, 1) it takes (1, 0, 0) to (0,
// 1, 0).
Eigen::Matrix3d skewRef(const Eigen::Vector3d& v) {
  Eigen::Matrix3d S;
  S << 0, -v.z(), v.y(), v.z(), 0, -v.x(), -v.y(), v.x(), 0;
  return S;
}
// Motion cross product as a matrix. For v = (u, w) and a motion (a, b) the result is (w x a + u x
// b, w x b), so the angular part fills both diagonal blocks.
Matrix6 adRef(const Vector6& v) {
  Matrix6 X = Matrix6::Zero();
  X.topLeftCorner<3, 3>() = X.bottomRightCorner<3, 3>() = skewRef(v.tail<3>());
  X.topRightCorner<3, 3>() = skewRef(v.head<3>());
  return X;
}
// Action of a motion on a force. Skew blocks change sign when transposed, so the minus restores
// the diagonal blocks and the linear block ends up at the bottom left.
Matrix6 adDualRef(const Vector6& v) { return -adRef(v).transpose(); }
// The spatial inertia at the origin from its centroidal form: X^T diag(m E, I_C) X, X carrying a motion at the
// origin to the centre of mass (v_c = v - c x w).
Matrix6 inertiaRef(double m, const Eigen::Vector3d& c, const Eigen::Matrix3d& Ic) {
  Matrix6 X = Matrix6::Identity();
  X.topRightCorner<3, 3>() = -skewRef(c);
  Matrix6 D = Matrix6::Zero();
  D.topLeftCorner<3, 3>() = m * Eigen::Matrix3d::Identity();
  D.bottomRightCorner<3, 3>() = Ic;
  return X.transpose() * D * X;
}
// Takes only mass, lever and rotational inertia from the object, which keeps the reference
// independent of Inertia::matrix().
Matrix6 inertiaRef(const Inertia& I) { return inertiaRef(I.mass(), I.lever(), I.inertia().matrix()); }

::testing::AssertionResult near(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b, double tol = 1e-12) {
  const double err = (a - b).cwiseAbs().maxCoeff();
  // The tolerance is absolute while the expected entries stay below 1 and relative to the largest
  // of them above that: with tol = 1e-12 and a largest entry of 100, an error of 1e-10 still
  // passes.
  if (err <= tol * std::max(1.0, b.cwiseAbs().maxCoeff())) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "max error " << err << "\n got\n" << a << "\n expected\n" << b;
}

TEST(SpatialInertia, ProductsMatchTheDenseMatrix) {
  std::srand(17);
  for (int k = 0; k < 50; ++k) {
    SCOPED_TRACE(k);
    const Inertia I = Inertia::Random();
    const Matrix6 I6 = inertiaRef(I);
    const Motion v = Motion::Random();
    const Vector6 vv = v.toVector();
    EXPECT_TRUE(near(I.matrix(), I6));
    EXPECT_TRUE(near((I * v).toVector(), I6 * vv));
    EXPECT_NEAR(I.vtiv(v), vv.dot(I6 * vv), 1e-12);
    EXPECT_NEAR(I.kineticEnergy(v), 0.5 * vv.dot(I6 * vv), 1e-12);
    EXPECT_TRUE(near(I.vxiv(v).toVector(), adDualRef(vv) * I6 * vv));
    EXPECT_TRUE(near(I.vxi(v), adDualRef(vv) * I6));
    EXPECT_TRUE(near(I.ivx(v), I6 * adRef(vv)));
    const Matrix6 dI = I.variation(v);
    EXPECT_TRUE(near(dI, adDualRef(vv) * I6 - I6 * adRef(vv)));
    // The mass block of the variation cancels, since [w] m E - m E [w] = 0. The comparison is
    // exact, so a rounding residue in that block would fail.
    EXPECT_EQ(Eigen::Matrix3d(dI.topLeftCorner<3, 3>()), Eigen::Matrix3d::Zero());
    // Looser than the other products because the error of an inverse grows with the conditioning
    // of the random inertia.
    EXPECT_TRUE(near(I.inverse() * I6, Matrix6::Identity(), 1e-9));
  }
}

TEST(SpatialInertia, TransformsAndSumsMatchTheDenseMatrix) {
  std::srand(19);
  for (int k = 0; k < 50; ++k) {
    SCOPED_TRACE(k);
    const Inertia A = Inertia::Random(), B = Inertia::Random();
    const SE3 M = SE3::Random();
    const Matrix6 Xinv = M.toActionMatrixInverse();
    // The kinetic energy is frame-independent: I_a = X^-T I_b X^-1.
    EXPECT_TRUE(near(A.se3Action(M).matrix(), Xinv.transpose() * A.matrix() * Xinv));
    // M.act and se3Action must agree, as must their inverses; the round trips below would also
    // pass if both directions shared the wrong convention, so the dense comparisons are what fix
    // it.
    EXPECT_TRUE(near(M.act(A).matrix(), A.se3Action(M).matrix()));
    EXPECT_TRUE(near(A.se3ActionInverse(M).matrix(), M.toActionMatrix().transpose() * A.matrix() *
                                                          M.toActionMatrix()));
    EXPECT_TRUE(A.se3Action(M).se3ActionInverse(M).isApprox(A, 1e-12));
    EXPECT_TRUE(M.actInv(M.act(A)).isApprox(A, 1e-12));
    // The union of two bodies has the sum of their matrices; removing one gives back the other.
    EXPECT_TRUE(near((A + B).matrix(), A.matrix() + B.matrix()));
    Inertia C = A;
    C += B;
    EXPECT_TRUE(near(C.matrix(), A.matrix() + B.matrix()));
    // Removing a body cancels digits of the sum, hence 1e-10 here instead of the default 1e-12.
    EXPECT_TRUE(near((C - B).matrix(), A.matrix(), 1e-10));
    C -= B;
    EXPECT_TRUE(near(C.matrix(), A.matrix(), 1e-10));
    // Momentum transforms as a force.
    const Motion v = Motion::Random();
    // The motion and the momentum are carried by the same M, but by different rules: v as a
    // motion, A * v as a force.
    EXPECT_TRUE(near((A.se3Action(M) * M.act(v)).toVector(), M.act(A * v).toVector()));
  }
}

TEST(SpatialInertia, ZeroMassBodiesStayFinite) {
  const Inertia Z = Inertia::Zero();
  // The combined lever is a mass-weighted mean, which for zero total mass would be 0/0; a NaN from
  // it would reach the matrix and fail both checks.
  const Inertia S = (Z + Z) - Z;
  EXPECT_TRUE(S.matrix().allFinite());
  EXPECT_EQ(S.matrix(), Matrix6::Zero());
  // Only rotational inertias, no mass: the difference is the difference of the rotational inertias.
  const Inertia A(0.0, Eigen::Vector3d(1, 2, 3), Symmetric3(2, 0, 2, 0, 0, 2));
  const Inertia B(0.0, Eigen::Vector3d(-1, 0, 1), Symmetric3(1, 0, 1, 0, 0, 1));
  // The levers differ on purpose: without mass they must contribute nothing, leaving 2 - 1 = 1 on
  // the diagonal. Symmetric3 takes xx, xy, yy, xz, yz, zz, so the diagonal sits at the first,
  // third and sixth argument.
  const Inertia D = A - B;
  EXPECT_TRUE(D.matrix().allFinite());
  EXPECT_EQ(D.inertia(), Symmetric3(1, 0, 1, 0, 0, 1));
  // A sum of opposite masses has zero mass and a scaled lever, without an exception.
  const Inertia P(1.0, Eigen::Vector3d(1, 0, 0), Symmetric3::Identity());
  const Inertia N(-1.0, Eigen::Vector3d(1, 0, 0), Symmetric3::Identity());
  const Inertia Q = P + N;
  EXPECT_EQ(Q.mass(), 0.0);
}

TEST(SpatialInertia, ValuesComparisonsAndText) {
  EXPECT_EQ(Inertia().matrix(), Matrix6::Zero());
  EXPECT_EQ(Inertia::Identity().matrix(), Matrix6::Identity());
  Inertia I;
  I.setIdentity();
  EXPECT_EQ(I, Inertia::Identity());
  I.setZero();
  // With a tolerance of 0.0 each leftover of the identity set before would be caught.
  EXPECT_TRUE(I.isZero(0.0));
  std::srand(2);
  for (int k = 0; k < 100; ++k) {
    const Inertia R = Inertia::Random();
    // The two random generators have different mass ranges: up to 2 for Random(), up to 1 for
    // setRandom().
    EXPECT_GE(R.mass(), 0.0);
    EXPECT_LE(R.mass(), 2.0);
    // Rotational inertias must be positive semidefinite; the small negative bound only leaves room
    // for rounding in the eigenvalue solver.
    EXPECT_GE(R.inertia().matrix().selfadjointView<Eigen::Lower>().eigenvalues().minCoeff(), -1e-14);
    Inertia S;
    S.setRandom();
    EXPECT_GE(S.mass(), 0.0);
    EXPECT_LE(S.mass(), 1.0);
  }
  const Inertia A(1e6, Eigen::Vector3d(1, 2, 3), Symmetric3::Identity());
  // The masses differ by 1e-7, which is only 1e-13 of their size. A relative test at 1e-12 would
  // call them equal, so isApprox has to judge the mass by its absolute difference.
  const Inertia B(1e6 + 1e-7, Eigen::Vector3d(1, 2, 3), Symmetric3::Identity());
  EXPECT_FALSE(A.isApprox(B));
  EXPECT_TRUE(A.isApprox(A));
  Inertia N = A;
  // NaN compares unequal to itself, and both comparisons must pass that on even when an object is
  // compared with itself.
  N.mass() = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(N == N);
  EXPECT_FALSE(N.isApprox(N));
  std::ostringstream ss;
  ss << Inertia::Identity();
  EXPECT_EQ(ss.str(), "  m = 1\n  c = 0 0 0\n  I = \n1 0 0\n0 1 0\n0 0 1");
}

TEST(SpatialInertia, SolidsHaveTheirAnalyticInertias) {
  // The name labels a failure through SCOPED_TRACE; diagonal holds the expected principal moments
  // about the centre of mass.
  struct Case {
    const char* name;
    Inertia I;
    Eigen::Vector3d diagonal;
  };
  const double pi = 3.141592653589793;
  // Capsule (2, 0.5, 3): hemispheres and cylinder shares of the mass by volume.
  const double vh = 2.0 / 3.0 * pi * 0.125, vc = pi * 0.25 * 3, mh = vh / (2 * vh + vc) * 2, mc = 2 - 2 * mh;
  // Distance from the capsule's centre to the centroid of a hemisphere: 3/8 of the radius beyond
  // the flat face, which lies half the cylinder length out, so 0.1875 + 1.5 = 1.6875.
  const double d = 0.375 * 0.5 + 1.5;
  // Each hemisphere adds its transverse moment about its own centroid, 83/320 m r^2, and the
  // parallel-axis term m d^2; the cylinder adds m (r^2/4 + L^2/12).
  const double cap_xx = 2 * (mh * d * d + 83.0 / 320.0 * mh * 0.25) + mc * (0.25 * 0.25 + 9.0 / 12.0);
  const double cap_zz = 2 * 0.4 * mh * 0.25 + 0.5 * mc * 0.25;
  // The factories take the mass first. The ellipsoid takes semi-axes, the box full side lengths:
  // with sizes 1, 2, 3 and mass 2 the x moments are 2/5 (4 + 9) = 5.2 and 2/12 (4 + 9) = 13/6.
  const Case cases[] = {
      {"sphere", Inertia::FromSphere(2, 0.5), Eigen::Vector3d(0.2, 0.2, 0.2)},
      {"ellipsoid", Inertia::FromEllipsoid(2, 1, 2, 3), Eigen::Vector3d(5.2, 4.0, 2.0)},
      {"cylinder", Inertia::FromCylinder(2, 0.5, 3), Eigen::Vector3d(1.625, 1.625, 0.25)},
      {"box", Inertia::FromBox(2, 1, 2, 3), Eigen::Vector3d(13.0 / 6.0, 5.0 / 3.0, 5.0 / 6.0)},
      {"capsule", Inertia::FromCapsule(2, 0.5, 3), Eigen::Vector3d(cap_xx, cap_xx, cap_zz)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.I.mass(), 2.0);
    EXPECT_EQ(c.I.lever(), Eigen::Vector3d::Zero());
    EXPECT_TRUE(near(c.I.inertia().matrix(), c.diagonal.asDiagonal().toDenseMatrix(), 1e-14));
  }
  // Literal values guard the reference formulas themselves, as an error in them could otherwise
  // match the same error in FromCapsule.
  EXPECT_NEAR(cap_xx, 2.3886363636, 1e-9);
  EXPECT_NEAR(cap_zz, 0.2409090909, 1e-9);
  // A capsule without cylinder is a sphere.
  EXPECT_TRUE(Inertia::FromCapsule(3, 0.7, 0).isApprox(Inertia::FromSphere(3, 0.7), 1e-14));
  // A box of unit density integrated over a fine grid of point masses (midpoint rule, exact for quadratics
  // up to the grid's h^2/12 per axis, which the analytic value includes).
  const int n = 40;
  const double lx = 0.3, ly = 0.8, lz = 1.4, m = 5.0;
  Eigen::Matrix3d Ig = Eigen::Matrix3d::Zero();
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) {
        // Centres of the grid cells, in a box centred on the origin; the fractions run from
        // -0.4875 to 0.4875.
        const Eigen::Vector3d x(lx * ((i + 0.5) / n - 0.5), ly * ((j + 0.5) / n - 0.5), lz * ((k + 0.5) / n - 0.5));
        Ig += m / (n * n * n) * (x.squaredNorm() * Eigen::Matrix3d::Identity() - x * x.transpose());
      }
  const double hx = lx / n, hy = ly / n, hz = lz / n;
  // Point masses leave out the inertia of each cell about its own centre. Per axis the sum gives
  // l^2/12 (1 - 1/n^2), and h^2/12 with h = l/n is exactly the missing part.
  const Eigen::Vector3d corrected(m / 12 * (hy * hy + hz * hz), m / 12 * (hx * hx + hz * hz),
                                  m / 12 * (hx * hx + hy * hy));
  EXPECT_TRUE(near(Inertia::FromBox(m, lx, ly, lz).inertia().matrix(),
                   Ig + Eigen::Matrix3d(corrected.asDiagonal()), 1e-12));
}

TEST(SpatialInertia, DynamicAndPseudoInertiaFormsOfPointMasses) {
  // Eigen's Random draws from std::rand, so a fixed seed makes a failing cloud reproducible.
  std::srand(23);
  for (int k = 0; k < 20; ++k) {
    SCOPED_TRACE(k);
    // A cloud of point masses: first and second moments by direct summation.
    Inertia body = Inertia::Zero();
    Eigen::Matrix4d P = Eigen::Matrix4d::Zero();
    double mass = 0;
    Eigen::Vector3d h = Eigen::Vector3d::Zero();
    Eigen::Matrix3d I_O = Eigen::Matrix3d::Zero();
    for (int i = 0; i < 6; ++i) {
      const double m = 0.5 + 0.1 * i;
      const Eigen::Vector3d x = Eigen::Vector3d::Random();
      // A point mass has no inertia about its own position, so the rotational inertia of the body
      // comes entirely from the lever terms in operator+=.
      body += Inertia(m, x, Symmetric3::Zero());
      const Eigen::Vector4d xh = x.homogeneous();
      // With xh = (x, 1) the sum holds the second moments in the upper left block, the first
      // moments in the last column and the mass in the corner.
      P += m * xh * xh.transpose();
      mass += m;
      h += m * x;
      I_O += m * (x.squaredNorm() * Eigen::Matrix3d::Identity() - x * x.transpose());
    }
    const Vector10 p = body.toDynamicParameters();
    EXPECT_NEAR(p[0], mass, 1e-14);
    EXPECT_TRUE(near(p.segment<3>(1), h));
    // The last six parameters are the rotational inertia about the origin, not about the centre of
    // mass, in the order Symmetric3 packs them.
    EXPECT_TRUE(near(Symmetric3(Vector6(p.tail<6>())).matrix(), I_O));
    EXPECT_TRUE(near(body.toPseudoInertia().toMatrix(), P));
    EXPECT_TRUE(Inertia::FromDynamicParameters(p).isApprox(body, 1e-12));
    EXPECT_TRUE(Inertia::FromPseudoInertia(body.toPseudoInertia()).isApprox(body, 1e-12));
    EXPECT_TRUE(near(PseudoInertia::FromInertia(body).toDynamicParameters(), p));
    EXPECT_TRUE(near(PseudoInertia::FromDynamicParameters(p).toMatrix(), P));
    const PseudoInertia Q = PseudoInertia::FromMatrix(P);
    // Exact on purpose: splitting the matrix into mass, h and sigma and joining them again must
    // not round.
    EXPECT_EQ(Q.toMatrix(), P);
    EXPECT_TRUE(Q.toInertia().isApprox(body, 1e-12));
  }
}

TEST(SpatialInertia, ParameterConversionsFollowTheirConventions) {
  // Mass 2 at (1, 0, 0) with unit rotational inertia.
  const Inertia I(2.0, Eigen::Vector3d(1, 0, 0), Symmetric3::Identity());
  const PseudoInertia P = I.toPseudoInertia();
  EXPECT_EQ(P.h, Eigen::Vector3d(2, 0, 0));
  // About the origin the inertia is diag(1, 3, 3), the parallel-axis term adding 2 to y and z.
  // Sigma is half the trace minus that: 3.5 - 1 = 2.5 and 3.5 - 3 = 0.5.
  EXPECT_TRUE(near(P.sigma, Eigen::Vector3d(2.5, 0.5, 0.5).asDiagonal().toDenseMatrix()));
  EXPECT_EQ(P.toDynamicParameters(), (Vector10() << 2, 2, 0, 0, 1, 0, 3, 0, 0, 3).finished());
  EXPECT_EQ(I.toDynamicParameters(), (Vector10() << 2, 2, 0, 0, 1, 0, 3, 0, 0, 3).finished());
  EXPECT_TRUE(P.toInertia().isApprox(I));
  // Sigma's lower triangle is never read.
  Eigen::Matrix3d sigma;
  sigma << 1, 2, 3, 4, 5, 6, 7, 8, 9;
  const PseudoInertia Ns(1.0, Eigen::Vector3d::Zero(), sigma);
  // toMatrix returns the block as stored, even when it is not symmetric.
  EXPECT_EQ(Eigen::Matrix3d(Ns.toMatrix().topLeftCorner<3, 3>()), sigma);
  // The inertia is trace(sigma) E - sigma: 15 - 1 = 14, 15 - 5 = 10 and 15 - 9 = 6 on the
  // diagonal, with -2, -3 and -6 from the upper triangle.
  EXPECT_EQ(Ns.toDynamicParameters(), (Vector10() << 1, 0, 0, 0, 14, -2, 10, -3, -6, 6).finished());
  PseudoInertia Ms = Ns;
  Ms.sigma(1, 0) = 100;
  EXPECT_EQ(Ms.toInertia(), Ns.toInertia());
  // The bottom row of a 4x4 matrix is not read.
  Eigen::Matrix4d M = P.toMatrix();
  // The first moments come from the last column, so these values must leave no trace.
  M.row(3).head<3>() << 7, 8, 9;
  EXPECT_EQ(PseudoInertia::FromMatrix(M).toMatrix(), P.toMatrix());
  // Sizes other than 10 are refused with the parameter-size message.
  for (const int n : {7, 9, 11}) {
    try {
      Inertia::FromDynamicParameters(Eigen::VectorXd::Zero(n));
      ADD_FAILURE() << "no exception for " << n;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), "Wrong size: params(" + std::to_string(n) +
                                           ", 1) but should have the following shape (10, 1)");
    }
    EXPECT_THROW(PseudoInertia::FromDynamicParameters(Eigen::VectorXd::Zero(n)), std::invalid_argument);
    EXPECT_THROW(LogCholeskyParameters(Eigen::VectorXd::Zero(n)), std::invalid_argument);
  }
  // A vector of dynamic size is accepted when it has ten rows; the size is checked at run time.
  EXPECT_TRUE(Inertia::FromDynamicParameters(Eigen::VectorXd(I.toDynamicParameters())).isApprox(I));
  // Zero mass with first moments: an infinite lever, no exception.
  const Inertia Z = Inertia::FromDynamicParameters((Vector10() << 0, 1, 0, 0, 1, 0, 1, 0, 0, 1).finished());
  // The lever is h / m, here 1/0 in x. The other two components are 0/0 and are not asserted.
  EXPECT_TRUE(std::isinf(Z.lever()[0]));
  std::ostringstream ss;
  ss << P;
  EXPECT_EQ(ss.str(), "  m = 2\n  h = 2 0 0\n  sigma = \n2.5   0   0\n  0 0.5   0\n  0   0 0.5");
}

TEST(SpatialInertia, LogCholeskyParametersSpanPhysicalInertias) {
  const LogCholeskyParameters zero;
  // Zero parameters give U = E and thus an identity pseudo-inertia: mass 1, sigma = E, and a
  // rotational inertia of 3 - 1 = 2 on the diagonal.
  EXPECT_EQ(zero.toDynamicParameters(), (Vector10() << 1, 0, 0, 0, 2, 0, 2, 0, 0, 2).finished());
  EXPECT_TRUE(zero.toInertia().isApprox(Inertia(1.0, Eigen::Vector3d::Zero(), Symmetric3(2, 0, 2, 0, 0, 2))));
  EXPECT_TRUE(Inertia::FromLogCholeskyParameters(zero).isApprox(zero.toInertia()));
  EXPECT_TRUE(near(zero.toPseudoInertia().sigma, Eigen::Matrix3d::Identity()));
  Vector10 doubled = Vector10::Zero();
  // Alpha scales all ten parameters by e^(2 alpha); half of log 2 therefore doubles them.
  doubled[0] = 0.5 * std::log(2.0);
  EXPECT_TRUE(near(LogCholeskyParameters(doubled).toDynamicParameters(), 2 * zero.toDynamicParameters()));
  std::ostringstream ss;
  ss << zero;
  // The printed order is the vector order. Note that s23 comes before s13, which is why U below
  // takes theta[5] for row 1, column 2 and theta[6] for row 0, column 2.
  EXPECT_EQ(ss.str(), "  alpha: 0\n  d1: 0\n  d2: 0\n  d3: 0\n  s12: 0\n  s23: 0\n  s13: 0\n  t1: 0\n  t2: 0\n  t3: 0");

  std::srand(29);
  for (int k = 0; k < 30; ++k) {
    SCOPED_TRACE(k);
    const Vector10 theta = Vector10::Random();
    const LogCholeskyParameters lc(theta);
    // The pseudo-inertia is e^(2 alpha) U U^T.
    Eigen::Matrix4d U;
    U << std::exp(theta[1]), theta[4], theta[6], theta[7], 0, std::exp(theta[2]), theta[5], theta[8], 0, 0,
        std::exp(theta[3]), theta[9], 0, 0, 0, 1;
    U *= std::exp(theta[0]);
    EXPECT_TRUE(near(lc.toPseudoInertia().toMatrix(), U * U.transpose()));
    const Inertia I = lc.toInertia();
    EXPECT_TRUE(Inertia::FromLogCholeskyParameters(lc).isApprox(I, 1e-10));
    // The corner of U is e^alpha, so the mass is e^(2 alpha) and cannot reach zero for finite
    // parameters.
    EXPECT_GT(I.mass(), 0.0);
    EXPECT_GT(I.inertia().matrix().selfadjointView<Eigen::Lower>().eigenvalues().minCoeff(), 0.0);
    EXPECT_TRUE(near(lc.toDynamicParameters(), I.toDynamicParameters()));
    // The Jacobian against central differences.
    Eigen::Matrix<double, 10, 10> G;
    // A central difference has a truncation error near h^2 = 1e-12 and a rounding error near 1e-16
    // / h = 1e-10, both below the 1e-8 allowed.
    const double h = 1e-6;
    for (int j = 0; j < 10; ++j) {
      // Fresh copies in each pass, so that only parameter j is moved and column j holds its
      // partial derivatives.
      Vector10 tp = theta, tm = theta;
      tp[j] += h;
      tm[j] -= h;
      G.col(j) = (LogCholeskyParameters(tp).toDynamicParameters() - LogCholeskyParameters(tm).toDynamicParameters()) /
                 (2 * h);
    }
    EXPECT_TRUE(near(lc.calculateJacobian(), G, 1e-8));
  }
}

}  // namespace spatial_inertia_tests
