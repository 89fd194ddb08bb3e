// Symmetric tridiagonal matrices: products without the dense form, tests and checks.
#include <gtest/gtest.h>

#include <stdexcept>

#include "velkor/math/tridiagonal-matrix.hpp"

namespace tridiagonal_matrix_tests {

TEST(TridiagonalMatrix, ProductsEqualTheDenseProducts) {
  std::srand(3);
  // The small sizes are the edge cases: 1 has no sub-diagonal, 2 has no interior row, and 3 is the
  // first with a row that has neighbours on both sides.
  for (Eigen::Index n : {1, 2, 3, 7}) {
    velkor::TridiagonalSymmetricMatrixXd T(n);
    EXPECT_TRUE(T.isZero()) << n;
    T.setRandom();
    const Eigen::MatrixXd dense = T.matrix();
    EXPECT_TRUE(dense.isApprox(dense.transpose()));
    for (Eigen::Index c : {1, 4}) {
      // One column or row covers vectors, four cover matrices; M and L have swapped shapes because
      // T multiplies from opposite sides.
      const Eigen::MatrixXd M = Eigen::MatrixXd::Random(n, c);
      const Eigen::MatrixXd right = T * M;
      EXPECT_TRUE(right.isApprox(dense * M, 1e-14)) << n << "x" << c;
      const Eigen::MatrixXd L = Eigen::MatrixXd::Random(c, n);
      const Eigen::MatrixXd left = L * T;
      EXPECT_TRUE(left.isApprox(L * dense, 1e-14)) << c << "x" << n;
    }
  }
}

TEST(TridiagonalMatrix, SetRandomStaysInTheUnitInterval) {
  velkor::TridiagonalSymmetricMatrixXd T(200);
  T.setRandom();
  EXPECT_LE(T.diagonal().cwiseAbs().maxCoeff(), 1.);
  EXPECT_LE(T.subDiagonal().cwiseAbs().maxCoeff(), 1.);
  // If the 200 entries are uniform, the chance that none exceeds 0.9 is 0.9^200, below 1e-9.
  EXPECT_GT(T.diagonal().cwiseAbs().maxCoeff(), .9);  // the range is used, not only a corner of it
}

TEST(TridiagonalMatrix, SizeChecks) {
  EXPECT_THROW(velkor::TridiagonalSymmetricMatrixXd(0), std::invalid_argument);
  EXPECT_THROW(velkor::TridiagonalSymmetricMatrixXd(-3), std::invalid_argument);
  velkor::TridiagonalSymmetricMatrixXd T(3), U(2);
  EXPECT_THROW(T * Eigen::MatrixXd::Ones(2, 2), std::invalid_argument);
  EXPECT_THROW(Eigen::MatrixXd::Ones(2, 2) * T, std::invalid_argument);
  // Comparing different sizes is an error here, not merely unequal.
  EXPECT_THROW((void)(T == U), std::invalid_argument);
  EXPECT_THROW(T.setDiagonal(Eigen::VectorXd::Ones(2)), std::invalid_argument);
  Eigen::MatrixXd result(3, 3);
  EXPECT_THROW(T.applyOnTheLeft(Eigen::MatrixXd::Ones(2, 3), result), std::invalid_argument);
}

TEST(TridiagonalMatrix, ApproximateTests) {
  velkor::TridiagonalSymmetricMatrixXd T(3);
  T.setIdentity();
  EXPECT_TRUE(T.isIdentity() && T.isDiagonal() && !T.isZero());
  // The two perturbations bracket the default tolerance: 1e-13 must be accepted and 1e-11 refused.
  T.diagonal()[1] = 1. + 1e-13;
  EXPECT_TRUE(T.isIdentity());
  T.diagonal()[1] = 1. + 1e-11;
  EXPECT_FALSE(T.isIdentity());
  // Only the diagonal is replaced; the zero sub-diagonal left by setIdentity makes the dense form
  // purely diagonal.
  T.setDiagonal(Eigen::Vector3d(1., 2., 3.));
  EXPECT_TRUE(T.matrix().isApprox(Eigen::Vector3d(1., 2., 3.).asDiagonal().toDenseMatrix()));
}

}  // namespace tridiagonal_matrix_tests
