// The sparse factorisation M = U D U^T over every kind and sample model: the product gives M back, U keeps
// the tree's zero pattern, the solves and the inverse agree with dense linear algebra; and every misuse raises.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/cpp/velkor/dynamics-test-models.hpp"
#include "velkor/algorithm/cholesky.hpp"
#include "velkor/algorithm/crba.hpp"

namespace algorithm_cholesky_tests {

using namespace velkor;
using velkor::dynamics_testing::dynamicsTestModels;
using velkor::dynamics_testing::randomConfiguration;

// M (full) at a random configuration, with data factorised.
Eigen::MatrixXd factorise(const Model& model, Data& data) {
  // Starting from zero makes any entry that crba leaves unwritten read as zero. It also clears an
  // M that an earlier call or a test has altered, as Failures does before it calls this again.
  data.M.setZero();
  crba(model, data, randomConfiguration(model));
  cholesky::decompose(model, data);
  // Only the upper triangle of M is read and mirrored, so what lies below the diagonal never
  // reaches the result. The return is a separate dense matrix: later changes to data leave it
  // alone.
  return data.M.selfadjointView<Eigen::Upper>();
}

TEST(Cholesky, FactorsKeepTheTreePatternAndGiveMBack) {
  // Eigen's Random draws from std::rand, so the fixed seed makes a failing model reproducible.
  std::srand(51);
  for (const auto& named : dynamicsTestModels()) {
    const Model& model = named.model;
    Data data(model);
    const Eigen::MatrixXd M = factorise(model, data);
    // The bound grows with the size of M, and the added 1 keeps it from vanishing when M is tiny.
    const double tol = 1e-11 * (1.0 + M.norm());
    const Eigen::MatrixXd& U = data.U;
    EXPECT_LE((U * data.D.asDiagonal() * U.transpose() - M).norm(), tol) << named.name;
    EXPECT_TRUE((data.Dinv.array() * data.D.array() - 1.0).abs().maxCoeff() < 1e-14) << named.name;
    // With a unit triangular U, M is positive definite exactly when every entry of D is positive.
    EXPECT_TRUE((data.D.array() > 0).all()) << named.name;
    for (int r = 0; r < model.nv; ++r)
      for (int c = 0; c < model.nv; ++c) {
        // Row r may couple only with the later columns of its own subtree, which nvSubtree_fromRow
        // counts with r itself included. For r = 2 and a count of 3 the allowed columns are 3 and
        // 4; column 5 already belongs to another branch.
        const bool inPattern = c > r && c < r + data.nvSubtree_fromRow[r];
        if (r == c) {
          EXPECT_EQ(U(r, c), 1.0) << named.name;
        } else if (!inPattern) {
          // Compared exactly, with no tolerance: rounding noise here would mean that an entry
          // outside the tree's pattern had been computed.
          EXPECT_EQ(U(r, c), 0.0) << named.name << " U(" << r << ", " << c << ")";
        }
      }
  }
}

TEST(Cholesky, SolvesAndInverseAgreeWithDenseAlgebra) {
  std::srand(53);
  for (const auto& named : dynamicsTestModels()) {
    const Model& model = named.model;
    Data data(model);
    const Eigen::MatrixXd M = factorise(model, data);
    const Eigen::MatrixXd& U = data.U;
    const Eigen::VectorXd y = Eigen::VectorXd::Random(model.nv);
    const double tol = 1e-9 * (1.0 + y.norm());

    // solve overwrites its argument with the solution, so y is kept apart for the comparisons
    // below.
    Eigen::VectorXd x = y;
    cholesky::solve(model, data, x);
    EXPECT_LE((x - M.llt().solve(y)).norm(), tol * (1.0 + x.norm())) << named.name;
    EXPECT_LE((M * x - y).norm(), tol) << named.name;

    // The four triangular products against the dense ones.
    Eigen::VectorXd w = y;
    // w is loaded with y again before each of these calls, so none of them sees what the one
    // before left in it.
    EXPECT_LE((cholesky::Uv(model, data, w) - U * y).norm(), tol) << named.name;
    w = y;
    EXPECT_LE((cholesky::Utv(model, data, w) - U.transpose() * y).norm(), tol) << named.name;
    w = y;
    // Multiplying the result by U must return y, which checks the inverse product without
    // inverting U.
    EXPECT_LE((U * cholesky::Uiv(model, data, w) - y).norm(), tol) << named.name;
    w = y;
    EXPECT_LE((U.transpose() * cholesky::Utiv(model, data, w) - y).norm(), tol) << named.name;

    const Data::RowMatrixXs& Minv = cholesky::computeMinv(model, data);
    EXPECT_LE((Minv * M - Eigen::MatrixXd::Identity(model.nv, model.nv)).norm(), 1e-9 * (1.0 + M.norm()))
        << named.name;
    // Both triangles must hold identical doubles, so a reader may take an entry from either side.
    EXPECT_TRUE(Minv == Minv.transpose()) << named.name << ": not exactly symmetric";
    Eigen::MatrixXd MinvColMajor(model.nv, model.nv);
    cholesky::computeMinv(model, data, MinvColMajor);
    EXPECT_TRUE(MinvColMajor == Eigen::MatrixXd(Minv)) << named.name;

    // One column: its rows down to the diagonal.
    for (const int col : {0, model.nv / 2, model.nv - 1}) {
      Eigen::VectorXd column = Eigen::VectorXd::Constant(model.nv, 7.0);
      cholesky::computeMinvColumn(model, data, col, column);
      // Column 0 compares a single entry and column nv - 1 compares all nv. Rows below the
      // diagonal are not looked at, so nothing is promised here about their content.
      EXPECT_LE((column.head(col + 1) - Minv.col(col).head(col + 1)).norm(), 1e-12 * (1.0 + Minv.norm()))
          << named.name << " column " << col;
    }
  }
}

// Two chains attached to the universe share no degree of freedom: their block of M^-1 is zero.
TEST(Cholesky, IndependentChainsDoNotCouple) {
  std::srand(57);
  Model model;
  JointIndex a = 0, b = 0;
  for (int k = 0; k < 3; ++k) {
    a = model.addJoint(a, JointModelRY(), SE3::Random(), "a" + std::to_string(k));
    model.appendBodyToJoint(a, dynamics_testing::randomBody());
  }
  for (int k = 0; k < 2; ++k) {
    // A spherical joint has three degrees of freedom and a prismatic one has one. Chain a
    // therefore owns rows 0 to 2 and chain b rows 3 to 6, which gives the 3 by 4 corner blocks
    // below.
    b = model.addJoint(b, k == 0 ? JointModel(JointModelSpherical()) : JointModel(JointModelPX()), SE3::Random(),
                       "b" + std::to_string(k));
    model.appendBodyToJoint(b, dynamics_testing::randomBody());
  }
  Data data(model);
  factorise(model, data);
  const Data::RowMatrixXs& Minv = cholesky::computeMinv(model, data);
  EXPECT_TRUE(Minv.topRightCorner(3, 4).isZero(0.0));
  EXPECT_TRUE(Minv.bottomLeftCorner(4, 3).isZero(0.0));
  EXPECT_TRUE(data.U.topRightCorner(3, 4).isZero(0.0));
}

TEST(Cholesky, Failures) {
  Model model, mimic;
  buildModels::manipulator(model);
  buildModels::manipulator(mimic, true);
  const int nv = model.nv;
  // Compares the whole text of the message, so any change of wording in the library shows up here.
  // It accepts any std::exception and does not check the type.
  auto expectMessage = [](const std::function<void()>& call, const std::string& message, const char* what) {
    try {
      call();
      ADD_FAILURE() << what << ": no exception";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), message) << what;
    }
  };

  // Nothing to solve with before a decompose, nor after one that failed.
  Data fresh(model);
  Eigen::VectorXd y = Eigen::VectorXd::Ones(nv);
  EXPECT_THROW(cholesky::solve(model, fresh, y), std::runtime_error);
  EXPECT_THROW(cholesky::computeMinv(model, fresh), std::runtime_error);
  // A refused solve must leave the right-hand side as it was.
  EXPECT_TRUE(y.isOnes(0.0));

  Data data(model);
  factorise(model, data);
  data.M(nv - 1, nv - 1) = -1.0;  // the last row is the first pivot, taken as it is
  expectMessage([&] { cholesky::decompose(model, data); },
                "The joint-space inertia matrix is not positive definite: the pivot of row " + std::to_string(nv - 1) +
                    " is -1.",
                "pivot");
  // The failed decompose must not leave the factors of the earlier successful one in place, or the
  // next solve would answer for a different matrix.
  EXPECT_TRUE(data.Dinv.isZero(0.0));
  EXPECT_THROW(cholesky::solve(model, data, y), std::runtime_error);

  // Sizes and indices.
  factorise(model, data);
  // The factors are valid again at this point, so the errors that follow can come only from the
  // arguments.
  Eigen::VectorXd longer = Eigen::VectorXd::Ones(nv + 1);
  const std::string sizeMessage = "wrong argument size: expected " + std::to_string(nv) + ", got " +
                                  std::to_string(nv + 1) + "\nhint: v.size() is different from model.nv\n";
  expectMessage([&] { cholesky::solve(model, data, longer); }, sizeMessage, "solve");
  expectMessage([&] { cholesky::Uiv(model, data, longer); }, sizeMessage, "Uiv");
  expectMessage([&] { cholesky::Utiv(model, data, longer); }, sizeMessage, "Utiv");
  EXPECT_TRUE(longer.isOnes(0.0));
  Eigen::VectorXd column(nv);
  for (const int col : {-1, nv})
    expectMessage([&] { cholesky::computeMinvColumn(model, data, col, column); },
                  "The following check on the input argument has failed: col < model.nv && col >= 0", "column");
  // Each matrix is wrong in one dimension only, so the row and column messages are told apart.
  Eigen::MatrixXd wide(nv, nv + 2), tall(nv + 1, nv);
  expectMessage([&] { cholesky::computeMinv(model, data, tall); },
                "wrong argument size: expected " + std::to_string(nv) + ", got " + std::to_string(nv + 1) +
                    "\nhint: Minv.rows() is different from model.nv\n",
                "rows");
  expectMessage([&] { cholesky::computeMinv(model, data, wide); },
                "wrong argument size: expected " + std::to_string(nv) + ", got " + std::to_string(nv + 2) +
                    "\nhint: Minv.cols() is different from model.nv\n",
                "cols");

  // Mimic joints couple rows outside the tree's pattern; a Data of another model does not fit.
  Data mimicData(mimic);
  EXPECT_THROW(cholesky::decompose(mimic, mimicData), std::invalid_argument);
  Data other(mimic);
  EXPECT_THROW(cholesky::decompose(model, other), std::invalid_argument);
}

// With nv = 1, U is the number 1 and D is M itself, so the results reduce to scalars: solving for
// 3 gives 3 / M(0, 0), and the inverse is 1 / M(0, 0).
TEST(Cholesky, SingleDegreeOfFreedom) {
  Model model;
  const JointIndex j = model.addJoint(0, JointModelRX(), SE3::Random(), "only");
  model.appendBodyToJoint(j, dynamics_testing::randomBody());
  Data data(model);
  const Eigen::MatrixXd M = factorise(model, data);
  EXPECT_DOUBLE_EQ(data.Dinv[0], 1.0 / M(0, 0));
  Eigen::VectorXd y = Eigen::VectorXd::Constant(1, 3.0);
  EXPECT_DOUBLE_EQ(cholesky::solve(model, data, y)[0], 3.0 * data.Dinv[0]);
  EXPECT_DOUBLE_EQ(cholesky::computeMinv(model, data)(0, 0), data.Dinv[0]);
}

}  // namespace algorithm_cholesky_tests
