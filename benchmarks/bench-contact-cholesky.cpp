// The contact Cholesky factorisation of the constrained KKT matrix on the sample humanoid held by two 6-D
// foot contacts: compute (from data.M, J and the placements left by crba), then one solve of the KKT system.
#include <benchmark/benchmark.h>

#include "velkor/algorithm/contact-cholesky.hpp"
#include "velkor/algorithm/crba.hpp"
#include "velkor/multibody/sample-models.hpp"

namespace {

using namespace velkor;

void BM_ContactCholeskyComputeSolve(benchmark::State& bs) {
  Model model;
  buildModels::humanoid(model);
  std::srand(3);
  Eigen::VectorXd q = Eigen::VectorXd::Random(model.nq);
  q.segment<4>(3).normalize();
  Data data(model);
  crbaWorldConvention(model, data, q);
  RigidConstraintModelVector cms;
  for (const char* foot : {"rleg_wrist2_joint", "lleg_wrist2_joint"})
    cms.emplace_back(CONTACT_6D, model, model.getJointId(foot), LOCAL);
  RigidConstraintDataVector cds;
  for (const auto& cm : cms) cds.push_back(cm.createData());
  ContactCholeskyDecomposition chol(model, cms);
  const Eigen::VectorXd rhs = Eigen::VectorXd::Random(chol.size());
  Eigen::VectorXd x(chol.size());
  for (auto _ : bs) {
    chol.compute(model, data, cms, cds, 1e-8);
    x = rhs;
    chol.solveInPlace(x);
    benchmark::DoNotOptimize(x.data());
  }
}
BENCHMARK(BM_ContactCholeskyComputeSolve);

}  // namespace

BENCHMARK_MAIN();
