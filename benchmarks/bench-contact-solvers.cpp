// The contact solvers to an absolute precision of 1e-6 on the sample humanoid standing on eight point contacts
// (the four corners of each sole): the ADMM solver on the Delassus operator seen through the contact Cholesky
// decomposition and on the dense Delassus matrix, and projected Gauss-Seidel on the dense matrix. Each run
// solves from scratch (no warm start); the counter `iterations` is the solver's iteration count.
#include <benchmark/benchmark.h>

#include "velkor/algorithm/contact-solvers.hpp"
#include "velkor/algorithm/crba.hpp"
#include "velkor/algorithm/rnea.hpp"
#include "velkor/multibody/sample-models.hpp"

namespace {

using namespace velkor;

/// The humanoid at its neutral configuration falling for one step of 10 ms against eight point contacts.
struct HumanoidContacts {
  Model model;
  Data data;
  RigidConstraintModelVector cms;
  RigidConstraintDataVector cds;
  ContactCholeskyDecomposition chol;
  Eigen::MatrixXd G;
  Eigen::VectorXd g;
  CoulombFrictionConeVector cones;

  HumanoidContacts() {
    buildModels::humanoid(model);
    data = Data(model);
    Eigen::VectorXd q = Eigen::VectorXd::Zero(model.nq);
    q[6] = 1;
    crbaWorldConvention(model, data, q);
    for (const char* foot : {"rleg_wrist2_joint", "lleg_wrist2_joint"})
      for (double sx : {-1.0, 1.0})
        for (double sy : {-1.0, 1.0})
          cms.emplace_back(CONTACT_3D, model, model.getJointId(foot),
                           SE3(Eigen::Matrix3d::Identity(), Eigen::Vector3d(sx * 0.1, sy * 0.05, -0.1)),
                           LOCAL_WORLD_ALIGNED);
    for (const auto& cm : cms) cds.push_back(cm.createData());
    chol = ContactCholeskyDecomposition(model, cms);
    chol.compute(model, data, cms, cds, 1e-8);
    const Eigen::Index m = chol.constraintDim();
    const Eigen::MatrixXd K = chol.matrix();
    const Eigen::MatrixXd J = K.topRightCorner(m, model.nv);
    Eigen::MatrixXd M = K.bottomRightCorner(model.nv, model.nv).selfadjointView<Eigen::Upper>();
    G = J * M.llt().solve(J.transpose());
    const Eigen::VectorXd v = Eigen::VectorXd::Zero(model.nv);
    const Eigen::VectorXd nle = nonLinearEffects(model, data, q, v);
    g = J * (-0.01 * M.llt().solve(nle));
    cones.assign(8, CoulombFrictionCone(0.8));
  }
};

HumanoidContacts& problem() {
  static HumanoidContacts instance;
  return instance;
}

template <typename MakeOperator>
void runAdmm(benchmark::State& bs, MakeOperator make) {
  HumanoidContacts& p = problem();
  auto delassus = make(p);
  const Eigen::VectorXd R = Eigen::VectorXd::Zero(p.g.size());
  int iterations = 0;
  bool converged = true;
  for (auto _ : bs) {
    ADMMContactSolver solver(int(p.g.size()));
    converged &= solver.solve(delassus, p.g, p.cones, R);
    iterations = solver.getIterationCount();
  }
  bs.counters["iterations"] = iterations;
  if (!converged) bs.SkipWithError("ADMM did not reach 1e-6");
}

void BM_AdmmCholeskyExpression(benchmark::State& bs) {
  runAdmm(bs, [](HumanoidContacts& p) { return p.chol.getDelassusCholeskyExpression(); });
}
void BM_AdmmDenseOperator(benchmark::State& bs) {
  runAdmm(bs, [](HumanoidContacts& p) { return DelassusOperatorDense(p.G); });
}
void BM_PgsDense(benchmark::State& bs) {
  HumanoidContacts& p = problem();
  PGSContactSolver solver(int(p.g.size()));
  solver.setMaxIterations(100000);
  solver.setRelativePrecision(0);  // the absolute test alone decides, as for ADMM
  Eigen::VectorXd x(p.g.size());
  bool converged = true;
  for (auto _ : bs) {
    x.setZero();
    converged &= solver.solve(p.G, p.g, p.cones, Eigen::Ref<Eigen::VectorXd>(x));
  }
  bs.counters["iterations"] = solver.getIterationCount();
  if (!converged) bs.SkipWithError("PGS did not reach 1e-6");
}
BENCHMARK(BM_AdmmCholeskyExpression);
BENCHMARK(BM_AdmmDenseOperator);
BENCHMARK(BM_PgsDense);

}  // namespace

BENCHMARK_MAIN();
