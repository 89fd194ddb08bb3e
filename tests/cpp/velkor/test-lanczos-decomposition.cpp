// Lanczos decomposition: A·Qs = Qs·Ts on random symmetric matrices, breakdown and checks.
#include <gtest/gtest.h>

#include <Eigen/Eigenvalues>
#include <stdexcept>

#include "velkor/math/lanczos-decomposition.hpp"

namespace lanczos_decomposition_tests {

// Runs Lanczos decompositions on small dense matrices and checks the basis Qs, the tridiagonal Ts
// and the rank against linear algebra. randomSymmetric supplies general input, on which the
// requested number of steps succeeds, while an identity and a two-valued diagonal matrix force an
// early stop. The last tests cover the orthogonalisation helper and the size checks, after which a
// rejected compute must leave the object as it was.
Eigen::MatrixXd randomSymmetric(Eigen::Index n) {
  const Eigen::MatrixXd A = Eigen::MatrixXd::Random(n, n);
  return A + A.transpose();
}

TEST(Lanczos, ReproducesTheRelationOnRandomSymmetricMatrices) {
  std::srand(11);
  const std::pair<Eigen::Index, Eigen::Index> sizes[] = {{1, 1}, {2, 2}, {10, 5}, {50, 50}, {120, 30}, {200, 200}};
  for (const auto& size : sizes) {
    const Eigen::Index n = size.first, m = size.second;
    const Eigen::MatrixXd A = randomSymmetric(n);
    const velkor::LanczosDecompositionXd lanczos(A, m);
    // ASSERT ends the test here: after an early stop the unused columns of Qs are zero, and the
    // identity check below would fail for that reason alone.
    ASSERT_EQ(lanczos.rank(), m) << n << " " << m;
    const Eigen::MatrixXd& Qs = lanczos.Qs();
    EXPECT_TRUE((Qs.transpose() * Qs).isApprox(Eigen::MatrixXd::Identity(m, m), 1e-10)) << n << " " << m;
    EXPECT_LT(lanczos.computeDecompositionResidual(A).cwiseAbs().maxCoeff(), 1e-10) << n << " " << m;
    // A·Qs − Qs·Ts, formed densely here, vanishes but for the remainder in the last column.
    const Eigen::MatrixXd R = A * Qs - Qs * lanczos.Ts().matrix();
    // With m = 1 the last column is the sole one, and maxCoeff needs a non-empty block.
    if (m > 1) {
      EXPECT_LT(R.leftCols(m - 1).cwiseAbs().maxCoeff(), 1e-10) << n << " " << m;
    }
    if (m == n) {  // a full decomposition keeps the spectrum
      // A square orthogonal Qs makes Ts similar to A; the solver sorts eigenvalues in increasing
      // order, so they compare entry by entry.
      Eigen::VectorXd expected = Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd>(A).eigenvalues();
      Eigen::VectorXd found = Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd>(lanczos.Ts().matrix()).eigenvalues();
      EXPECT_TRUE(found.isApprox(expected, 1e-8)) << n;
    }
  }
}

TEST(Lanczos, StopsOnBreakdown) {
  // Every nonzero vector is an eigenvector of the identity, so the first step leaves no remainder:
  // diagonal 1, off-diagonal about 0.
  const velkor::LanczosDecompositionXd identity(Eigen::MatrixXd::Identity(4, 4), 3);
  EXPECT_EQ(identity.rank(), 1);
  EXPECT_NEAR(identity.Ts().diagonal()[0], 1., 1e-15);
  EXPECT_LE(identity.Ts().subDiagonal()[0], 100 * Eigen::NumTraits<double>::epsilon());
  EXPECT_TRUE(identity.Qs().rightCols(2).isZero(0.));

  const Eigen::VectorXd twoValues = (Eigen::VectorXd(5) << 1., 1., 3., 3., 3.).finished();
  const velkor::LanczosDecompositionXd invariant(twoValues.asDiagonal().toDenseMatrix(), 4);
  EXPECT_EQ(invariant.rank(), 1);  // breakdown at step 1
  // The rank is 1 for the identity too; here the first off-diagonal entry is clearly nonzero.
  EXPECT_GT(invariant.Ts().subDiagonal()[0], .5);
  EXPECT_EQ(invariant.Ts().diagonal().tail(2), Eigen::Vector2d::Zero());
}

TEST(Lanczos, OrthogonalizeAgainstBasis) {
  const Eigen::MatrixXd basis = Eigen::MatrixXd::Identity(4, 2);
  Eigen::VectorXd vec = Eigen::Vector4d(1., 2., 3., 4.);
  velkor::orthogonalizeAgainstBasis(basis, vec);
  EXPECT_EQ(vec, Eigen::Vector4d(0., 0., 3., 4.));
  Eigen::VectorXd wrong = Eigen::Vector3d(1., 2., 3.);
  EXPECT_THROW(velkor::orthogonalizeAgainstBasis(basis, wrong), std::invalid_argument);
}

TEST(Lanczos, Checks) {
  const Eigen::MatrixXd A = randomSymmetric(4);
  EXPECT_THROW(velkor::LanczosDecompositionXd(Eigen::MatrixXd::Ones(2, 3), 1), std::invalid_argument);
  EXPECT_THROW(velkor::LanczosDecompositionXd(A, 0), std::invalid_argument);
  EXPECT_THROW(velkor::LanczosDecompositionXd(A, -7), std::invalid_argument);
  EXPECT_THROW(velkor::LanczosDecompositionXd(A, 5), std::invalid_argument);
  velkor::LanczosDecompositionXd lanczos(A, 3);
  const velkor::LanczosDecompositionXd before = lanczos;
  EXPECT_THROW(lanczos.compute(Eigen::MatrixXd::Identity(5, 5)), std::invalid_argument);
  EXPECT_TRUE(lanczos == before);
  EXPECT_THROW(lanczos.computeDecompositionResidual(Eigen::MatrixXd::Identity(3, 3)), std::invalid_argument);
  // Decompositions of 3 and 2 steps cannot be compared: the operator throws instead of returning
  // false.
  EXPECT_THROW((void)(lanczos == velkor::LanczosDecompositionXd(A, 2)), std::invalid_argument);
}

}  // namespace lanczos_decomposition_tests
