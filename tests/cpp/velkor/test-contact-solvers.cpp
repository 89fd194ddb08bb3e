// The contact solvers on a box resting on or sliding along a plane with four point contacts at the corners of
// its bottom face: the impulses balance gravity, lie in their cones, and satisfy the Coulomb law.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <Eigen/SparseCore>

#include "velkor/algorithm/contact-solvers.hpp"

namespace contact_solvers_tests {

using namespace velkor;

constexpr double kMass = 2.0, kGravity = 9.81, kDt = 0.01;

/// The contact problem of a box (half sides a, b, c) whose centre moves at `v` (world axes, no rotation),
/// after one time step under gravity: G = J M^-1 J^T, g = J v_free, contact frames along the world axes.
struct BoxProblem {
  Eigen::MatrixXd G;
  Eigen::VectorXd g;
  Eigen::MatrixXd J;
  CoulombFrictionConeVector cones;

  BoxProblem(const Eigen::Vector3d& v, double mu) {
    const double a = 0.2, b = 0.1, c = 0.05;
    Eigen::Matrix<double, 6, 6> Minv = Eigen::Matrix<double, 6, 6>::Zero();
    Minv.topLeftCorner<3, 3>().diagonal().setConstant(1 / kMass);
    Minv.bottomRightCorner<3, 3>().diagonal() =
        Eigen::Vector3d(b * b + c * c, a * a + c * c, a * a + b * b).cwiseInverse() * (3 / kMass);
    J.resize(12, 6);
    int k = 0;
    for (double sx : {-1.0, 1.0})
      for (double sy : {-1.0, 1.0}) {
        const Eigen::Vector3d p(sx * a, sy * b, -c);
        Eigen::Matrix3d skew;
        skew << 0, -p.z(), p.y(), p.z(), 0, -p.x(), -p.y(), p.x(), 0;
        J.block<3, 3>(3 * k, 0).setIdentity();
        J.block<3, 3>(3 * k, 3) = -skew;
        cones.emplace_back(mu);
        ++k;
      }
    G = J * Minv * J.transpose();
    Eigen::Matrix<double, 6, 1> v_free;
    v_free << v + kDt * Eigen::Vector3d(0, 0, -kGravity), Eigen::Vector3d::Zero();
    g = J * v_free;
  }
};

/// Checks the Coulomb law of the impulses `lambda` with velocities `velocity` (forces in their cones, no
/// normal penetration, sticking or sliding against the force), within `tol`.
void expectCoulombLaw(const BoxProblem& problem, const Eigen::VectorXd& lambda, const Eigen::VectorXd& velocity,
                      double tol, const char* name) {
  for (std::size_t i = 0; i < problem.cones.size(); ++i) {
    const Eigen::Vector3d f = lambda.segment<3>(3 * i), u = velocity.segment<3>(3 * i);
    EXPECT_TRUE(problem.cones[i].isInside(f, tol)) << name << " contact " << i;
    EXPECT_GT(u.z(), -tol) << name << " contact " << i;
    EXPECT_NEAR(f.z() * u.z(), 0, tol) << name << " contact " << i;
    // Sliding: the tangential force is on the boundary and opposes the slip.
    if (u.head<2>().norm() > 1e-3) {
      EXPECT_NEAR(f.head<2>().norm(), problem.cones[i].mu * f.z(), tol) << name << " contact " << i;
      EXPECT_NEAR(f.head<2>().dot(u.head<2>()), -f.head<2>().norm() * u.head<2>().norm(), tol) << name;
    }
  }
}

struct Case {
  const char* name;
  Eigen::Vector3d v;
};

TEST(ContactSolvers, BoxStickingAndSliding) {
  const Case cases[] = {{"sticking", Eigen::Vector3d::Zero()}, {"sliding", Eigen::Vector3d(1, 0.5, 0)}};
  for (const Case& c : cases) {
    const double mu = 0.3;
    BoxProblem problem(c.v, mu);
    const Eigen::VectorXd R = Eigen::VectorXd::Zero(12);

    DelassusOperatorDense delassus(problem.G);
    ADMMContactSolver admm(12);
    admm.setAbsolutePrecision(1e-9);
    ASSERT_TRUE(admm.solve(delassus, problem.g, problem.cones, R)) << c.name;
    const Eigen::VectorXd lambda = admm.getPrimalSolution();
    const Eigen::VectorXd velocity = problem.G * lambda + problem.g;

    // Balance of the total impulse: the normal impulses carry the weight over the step; the tangential ones
    // vanish when sticking and equal mu times the normal one against the slip when sliding.
    Eigen::Vector3d total = Eigen::Vector3d::Zero();
    for (int i = 0; i < 4; ++i) total += lambda.segment<3>(3 * i);
    EXPECT_NEAR(total.z(), kMass * kGravity * kDt, 1e-6) << c.name;
    const Eigen::Vector2d slip_direction = c.v.head<2>().normalized();
    const Eigen::Vector2d expected_t =
        c.v.head<2>().norm() > 0 ? Eigen::Vector2d(-mu * total.z() * slip_direction) : Eigen::Vector2d::Zero();
    EXPECT_LT((total.head<2>() - expected_t).norm(), 1e-6) << c.name;
    expectCoulombLaw(problem, lambda, velocity, 1e-6, c.name);
    if (c.v.norm() == 0) {
      EXPECT_LT(velocity.lpNorm<Eigen::Infinity>(), 1e-6) << c.name;
    }
    // The dual solution is the contact velocity, shifted by the normal correction.
    Eigen::VectorXd shifted = velocity;
    for (int i = 0; i < 4; ++i) shifted[3 * i + 2] += mu * velocity.segment<2>(3 * i).norm();
    EXPECT_LT((admm.getDualSolution() - shifted).lpNorm<Eigen::Infinity>(), 1e-5) << c.name;

    // The tangential step divides by the smaller tangential diagonal entry of G, too long a step for the
    // strongly coupled tangential rows of a corner: without under-relaxation the sticking sweeps cycle.
    PGSContactSolver pgs(12);
    pgs.setMaxIterations(20000);
    pgs.setRelativePrecision(0);
    Eigen::VectorXd x = Eigen::VectorXd::Zero(12);
    ASSERT_TRUE(pgs.solve(problem.G, problem.g, problem.cones, Eigen::Ref<Eigen::VectorXd>(x), 0.5)) << c.name;
    expectCoulombLaw(problem, x, problem.G * x + problem.g, 1e-4, c.name);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(x.segment<3>(0)[i] + x.segment<3>(3)[i] + x.segment<3>(6)[i] +
                                                x.segment<3>(9)[i], total[i], 1e-4) << c.name;
  }
}

TEST(ContactSolvers, AdmmAndPgsAgreeOnEveryOperator) {
  // A compliance makes the solution unique.
  BoxProblem problem(Eigen::Vector3d(0.3, 0, 0), 0.4);
  const Eigen::VectorXd R = Eigen::VectorXd::Constant(12, 1e-3);
  Eigen::MatrixXd GR = problem.G;
  GR.diagonal() += R;

  PGSContactSolver pgs(12);
  pgs.setMaxIterations(100000);
  pgs.setAbsolutePrecision(1e-12);
  pgs.setRelativePrecision(0);
  Eigen::VectorXd x = Eigen::VectorXd::Zero(12);
  ASSERT_TRUE(pgs.solve(GR, problem.g, problem.cones, Eigen::Ref<Eigen::VectorXd>(x)));
  Eigen::VectorXd x_sparse = Eigen::VectorXd::Zero(12);
  const Eigen::SparseMatrix<double> GR_sparse = GR.sparseView();
  ASSERT_TRUE(pgs.solve(GR_sparse, problem.g, problem.cones, Eigen::Ref<Eigen::VectorXd>(x_sparse)));
  EXPECT_LT((x - x_sparse).lpNorm<Eigen::Infinity>(), 1e-12);

  DelassusOperatorDense dense(problem.G);
  DelassusOperatorSparse sparse(Eigen::SparseMatrix<double>(problem.G.sparseView()));
  for (int kind = 0; kind < 2; ++kind) {
    ADMMContactSolver admm(12);
    admm.setAbsolutePrecision(1e-10);
    const bool ok = kind == 0 ? admm.solve(dense, problem.g, problem.cones, R)
                              : admm.solve(sparse, problem.g, problem.cones, R);
    ASSERT_TRUE(ok) << kind;
    EXPECT_LT((admm.getPrimalSolution() - x).lpNorm<Eigen::Infinity>(), 1e-7) << kind;
    // The operator keeps the damping of the last penalty.
    EXPECT_GE(admm.getCholeskyUpdateCount(), 1) << kind;
  }
}

TEST(ContactSolvers, WarmStartAndReportedFailure) {
  BoxProblem problem(Eigen::Vector3d(0.5, 0, 0), 0.3);
  const Eigen::VectorXd R = Eigen::VectorXd::Constant(12, 1e-4);
  DelassusOperatorDense delassus(problem.G);
  ADMMContactSolver admm(12);
  ASSERT_TRUE(admm.solve(delassus, problem.g, problem.cones, R));
  const int cold = admm.getIterationCount();
  ASSERT_TRUE(admm.solve(delassus, problem.g, problem.cones, R));
  EXPECT_LT(admm.getIterationCount(), cold);
  EXPECT_LE(admm.getAbsoluteConvergenceResidual(), 1e-6);

  // Too few iterations: false, it = max_it + 1, and the residual says why.
  ADMMContactSolver short_admm(12);
  short_admm.setMaxIterations(2);
  short_admm.setAbsolutePrecision(1e-14);
  EXPECT_FALSE(short_admm.solve(delassus, problem.g, problem.cones, R));
  EXPECT_EQ(short_admm.getIterationCount(), 3);
  EXPECT_GT(short_admm.getAbsoluteConvergenceResidual(), 1e-14);

  PGSContactSolver pgs(12);
  pgs.setMaxIterations(3);
  pgs.setAbsolutePrecision(1e-14);
  pgs.setRelativePrecision(0);
  Eigen::VectorXd x = Eigen::VectorXd::Zero(12);
  EXPECT_FALSE(pgs.solve(problem.G, problem.g, problem.cones, Eigen::Ref<Eigen::VectorXd>(x)));
  EXPECT_EQ(pgs.getIterationCount(), 3);
}

TEST(ContactSolvers, PgsStopsOnlyWhenNoForceMoves) {
  // Frictionless contacts move only their normal forces: a sweep that still moves them is not converged.
  // The box rests on four of them; the normal impulses carry its weight over the step.
  for (const double mu : {0.0, 0.3}) {
    BoxProblem problem(Eigen::Vector3d::Zero(), mu);
    PGSContactSolver pgs(12);
    pgs.setMaxIterations(100000);
    pgs.setAbsolutePrecision(1e-12);
    pgs.setRelativePrecision(0);
    Eigen::VectorXd x = Eigen::VectorXd::Zero(12);
    ASSERT_TRUE(pgs.solve(problem.G, problem.g, problem.cones, Eigen::Ref<Eigen::VectorXd>(x), 0.5)) << mu;
    double total_fz = 0;
    for (int i = 0; i < 4; ++i) total_fz += x[3 * i + 2];
    EXPECT_NEAR(total_fz / kDt, kMass * kGravity, 1e-6) << mu;
    EXPECT_GT(pgs.getIterationCount(), 1) << mu;
    expectCoulombLaw(problem, x, problem.G * x + problem.g, 1e-6, "resting");

    // One sweep is far from it, and says so.
    PGSContactSolver one_sweep(12);
    one_sweep.setMaxIterations(1);
    x.setZero();
    EXPECT_FALSE(one_sweep.solve(problem.G, problem.g, problem.cones, Eigen::Ref<Eigen::VectorXd>(x), 0.5)) << mu;
    EXPECT_EQ(one_sweep.getIterationCount(), 1) << mu;
    EXPECT_GT(one_sweep.getAbsoluteConvergenceResidual(), 1e-6) << mu;
  }
}

TEST(ContactSolvers, PgsWorkedExamples) {
  const CoulombFrictionConeVector cones(1, CoulombFrictionCone(0.5));
  PGSContactSolver pgs(3);
  Eigen::VectorXd x = Eigen::VectorXd::Zero(3);
  ASSERT_TRUE(pgs.solve(Eigen::MatrixXd(Eigen::Matrix3d::Identity()), Eigen::VectorXd(Eigen::Vector3d(0, 0, -1)),
                        cones, Eigen::Ref<Eigen::VectorXd>(x)));
  // The first sweep moves the normal force from 0 to 1; the second moves nothing and passes the test.
  EXPECT_EQ(x, Eigen::Vector3d(0, 0, 1));
  EXPECT_EQ(pgs.getIterationCount(), 1);
  EXPECT_EQ(pgs.getRelativeConvergenceResidual(), 0);
  EXPECT_EQ(pgs.getAbsoluteConvergenceResidual(), 0);
  x.setZero();
  ASSERT_TRUE(pgs.solve(Eigen::MatrixXd(Eigen::Matrix3d::Identity()), Eigen::VectorXd(Eigen::Vector3d(-1, 0, -1)),
                        cones, Eigen::Ref<Eigen::VectorXd>(x)));
  EXPECT_EQ(x, Eigen::Vector3d(0.5, 0, 1));
  EXPECT_EQ(pgs.getIterationCount(), 1);
  // A zero diagonal entry would divide by zero: refused before anything changes.
  Eigen::MatrixXd singular = Eigen::Matrix3d::Identity();
  singular(2, 2) = 0;
  EXPECT_THROW(pgs.solve(singular, Eigen::VectorXd(Eigen::Vector3d(0, 0, -1)), cones, Eigen::Ref<Eigen::VectorXd>(x)),
               std::invalid_argument);
  EXPECT_EQ(pgs.getIterationCount(), 1);
}

}  // namespace contact_solvers_tests
