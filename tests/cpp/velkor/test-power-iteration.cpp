// Power iteration against matrices of known spectrum, and its argument checks.
#include <gtest/gtest.h>

#include <Eigen/QR>
#include <stdexcept>

#include "velkor/math/power-iteration.hpp"

namespace power_iteration_tests {

// Q comes from the QR factorisation of a random matrix, so it is orthogonal, and Q D Q^T is a
// symmetric matrix whose eigenvalues are the given ones up to rounding. Its eigenvectors are the
// columns of Q.
Eigen::MatrixXd withSpectrum(const Eigen::VectorXd& eigenvalues, unsigned seed) {
  // Eigen's Random draws from std::rand, so seeding here gives the same matrix for the same seed
  // on one platform.
  std::srand(seed);
  const Eigen::Index n = eigenvalues.size();
  const Eigen::MatrixXd Q = Eigen::HouseholderQR<Eigen::MatrixXd>(Eigen::MatrixXd::Random(n, n)).householderQ();
  return Q * eigenvalues.asDiagonal() * Q.transpose();
}

TEST(PowerIteration, ConstructorStartsFromTheNormalisedOnesVector) {
  velkor::PowerIterationAlgoTpl<Eigen::VectorXd> algo(4, 7, 1e-3);
  // Four ones have norm 2, so each normalised entry is 1/2.
  EXPECT_TRUE(algo.principal_eigen_vector.isApprox(Eigen::VectorXd::Constant(4, 0.5)));
  EXPECT_TRUE(algo.lowest_eigen_vector.isApprox(Eigen::VectorXd::Constant(4, 0.5)));
  EXPECT_EQ(algo.it, 0);
  EXPECT_EQ(algo.max_it, 7);
  EXPECT_EQ(algo.rel_tol, 1e-3);
  // min() is the smallest positive normal double, not the most negative one.
  EXPECT_EQ(algo.largest_eigen_value, std::numeric_limits<double>::min());
  EXPECT_EQ(algo.lowest_eigen_value, std::numeric_limits<double>::max());
}

TEST(PowerIteration, FindsTheDominantEigenvalueOfKnownSpectra) {
  // The second spectrum is dominated by a negative value. In the last, 99/100 shrinks the unwanted
  // component by only 1% per step, which is why the run below is allowed 5000 iterations.
  const std::vector<std::vector<double>> spectra = {
      {5., 1., .5}, {-7., 2., 3., 1.}, {1., 2., 3., 4., 10., -2.}, {100., 99., 1., 1., 1., 1., 1., 1.}};
  unsigned seed = 1;
  for (const auto& spectrum : spectra) {
    const Eigen::VectorXd lambda = Eigen::Map<const Eigen::VectorXd>(spectrum.data(), spectrum.size());
    const Eigen::MatrixXd A = withSpectrum(lambda, seed++);
    velkor::PowerIterationAlgoTpl<Eigen::VectorXd> algo(A.rows(), 5000, 1e-14);
    velkor::runPowerIterationMatrix(algo, A);
    // The estimate is a norm and carries no sign: for {-7, 2, 3, 1} the expected result is 7.
    const double expected = lambda.cwiseAbs().maxCoeff();
    EXPECT_NEAR(algo.largest_eigen_value, expected, 1e-6 * expected) << "spectrum of size " << spectrum.size();
    // The stored vector is the last product, left unnormalised, so its length is itself the
    // eigenvalue estimate.
    EXPECT_NEAR(algo.principal_eigen_vector.norm(), algo.largest_eigen_value, 1e-12);
    // The normalised iterate is an eigenvector.
    const Eigen::VectorXd v = algo.principal_eigen_vector.normalized();
    // The Rayleigh quotient v.Av brings the sign back, so the residual is small for -7 too. The
    // bound is looser than the eigenvalue's because, for a symmetric matrix, an error e in the
    // vector changes the eigenvalue only by the order of e squared.
    EXPECT_LT((A * v - (v.dot(A * v)) * v).norm(), 1e-4 * expected);
    EXPECT_LE(algo.convergence_criteria, 1e-14 * algo.largest_eigen_value);
  }
}

TEST(PowerIteration, StopsAtTheIterationLimitAndContinuesFromItsVector) {
  // With 3 and 2.9 so close, one step is far from convergence, so the limit of one iteration is
  // what ends the run.
  const Eigen::MatrixXd A = withSpectrum(Eigen::Vector3d(3., 2.9, 0.1), 4);
  velkor::PowerIterationAlgoTpl<Eigen::VectorXd> algo(3, 1, 1e-12);
  algo.run(A);
  EXPECT_EQ(algo.it, 1);
  EXPECT_TRUE(algo.principal_eigen_vector.isApprox(A * Eigen::VectorXd::Constant(3, 1. / std::sqrt(3.))));
  const Eigen::VectorXd first = algo.principal_eigen_vector;
  algo.run(A);  // not reset: the second run goes on from the first one's vector
  // The second run normalises the stored vector before multiplying, hence first.normalized() and
  // not first.
  EXPECT_TRUE(algo.principal_eigen_vector.isApprox(A * first.normalized()));
}

TEST(PowerIteration, RefusesBadSettingsAndOperators) {
  const Eigen::MatrixXd A = Eigen::MatrixXd::Identity(3, 3);
  struct Case {
    int max_it;
    double rel_tol;
    Eigen::MatrixXd mat;
    const char* message;
  };
  // Each case breaks one requirement of a size 3 iteration. NaN is refused because rel_tol > 0 is
  // false for it, and the 4x4 identity passes the squareness check but fails the size check.
  const Case cases[] = {
      {0, 1e-8, A, "The following check on the input argument has failed: max_it >= 1"},
      {5, 0., A, "The following check on the input argument has failed: (check_expression_if_real<Scalar, true>(rel_tol > 0))"},
      {5, std::nan(""), A,
       "The following check on the input argument has failed: (check_expression_if_real<Scalar, true>(rel_tol > 0))"},
      {5, 1e-8, Eigen::MatrixXd::Ones(3, 2),
       "wrong argument size: expected 3, got 2\nhint: the matrix is not square: mat.cols() is different from mat.rows()\n"},
      {5, 1e-8, Eigen::MatrixXd::Identity(4, 4),
       "wrong argument size: expected 3, got 4\nhint: mat.rows() is different from the size of the power iteration\n"},
  };
  for (const Case& c : cases) {
    velkor::PowerIterationAlgoTpl<Eigen::VectorXd> algo(3, c.max_it, c.rel_tol);
    try {
      algo.run(c.mat);
      ADD_FAILURE() << "no exception for: " << c.message;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // The checks come before any update: after a refusal the start vector, three entries of
    // 1/sqrt(3), is still there.
    EXPECT_TRUE(algo.principal_eigen_vector.isApprox(Eigen::VectorXd::Constant(3, 1. / std::sqrt(3.))));
  }
}

}  // namespace power_iteration_tests
